#pragma once

#include <cstddef>
#include <cstdint>

// The frames a recording holds and the sound that goes with them.
struct RecordingSpan {
    std::int64_t first = 0;
    std::int64_t count = 0;
    int fps = 0;
    std::int32_t rate = 0;
};

// Frame i of a recording at fps frames a second shows demo time first + floor(i * 1000 / fps).
std::int64_t recordingFrameTime(std::int64_t first, std::int64_t index, int fps);
// How many frames a recording holds: up to and including the first whose time exceeds length.
std::int64_t recordingFrameCount(std::int64_t first, std::int32_t length, int fps);
// Sound frames that belong to the first `frames` pictures: the same span audio.wav holds.
std::size_t soundFramesFor(std::int64_t frames, std::int32_t rate, int fps);
