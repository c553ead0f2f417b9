#pragma once

#include <optional>
#include <string>

// What the command line changes; a run without options behaves as the plain program.
struct RunOptions {
    bool noDialog = false;
    bool windowed = false;
    std::optional<int> bits;
    bool noSound = false;
    bool log = false;
    bool check = false;
    std::string captureTarget; // a folder or a video file; empty: play in real time
    int captureFps = 60;
};
