#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/HostPort.h"

// What the command line changes; a run without options behaves as the plain program.
struct RunOptions {
    bool noDialog = false;
    bool windowed = false;
    std::optional<int> bits;
    bool noSound = false;
    bool log = false;
    bool check = false;
    bool strict = false; // --check counts warnings as errors
    std::string recordingTarget; // a folder or a video file; empty: play in real time
    int recordingFps = 60;
    // The demo maker's loop: reload on change, start and loop points in demo milliseconds,
    // and the timeline chart to write instead of playing.
    bool watch = false;
    std::optional<std::uint32_t> startAt;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
    std::string chartFile;
    // The memory textures and render textures may take, in megabytes; unset: half the machine's.
    std::optional<std::uint64_t> textureMemoryMegabytes;
    // The frame's size (--size WxH), how many times finer the picture is drawn before it is
    // reduced to it (--supersample) and whether the picture fills it out of shape (--stretch);
    // unset: the window's 1024 x 768.
    std::optional<std::pair<int, int>> frameSize;
    int supersample = 1;
    bool stretch = false;
    // --sync: a live run takes its tracks' keys from the sync editor there.
    std::optional<platform::HostPort> syncEditor;
};
