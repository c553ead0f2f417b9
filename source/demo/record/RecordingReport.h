#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "media/ImageFiles.h"

// Where a recording's time went, for the benchmark. Worker phases add up across threads.
struct RecordingReport {
    std::int64_t frames = 0;
    double loadSeconds = 0;
    double renderSeconds = 0;   // drawing and swapping, on the GL thread
    double readSeconds = 0;     // starting and taking read-backs, on the GL thread
    double waitSeconds = 0;     // the GL thread waiting for a free slot
    double convertSeconds = 0;  // bottom-up as read to RGB top-down
    double encodeSeconds = 0;   // PNG or video encoding and writing
    double finishSeconds = 0;   // sound, frame list, contact sheet, closing the file
    double wallSeconds = 0;
};

// Seconds from `start` to now, for the report's figures.
inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
