#pragma once

#include <cstdint>

struct RunOptions;

// Gets each finished frame before the buffers are swapped.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void frameDrawn() = 0;
};

// Frame i of a capture at fps frames a second shows demo time first + floor(i * 1000 / fps).
std::int64_t captureFrameTime(std::int64_t first, std::int64_t index, int fps);
// How many frames a capture holds: up to and including the first whose time exceeds length.
std::int64_t captureFrameCount(std::int64_t first, std::int32_t length, int fps);

// Renders the production in the current folder offline into options.captureDir: PNG frames,
// frames.txt, audio.wav and a contact sheet. Returns the exit code.
int captureProduction(const RunOptions& options);
