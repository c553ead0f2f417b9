#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "demo/player/FrameObserver.h"
#include "render/Renderer.h"
#include "support/ProductionFiles.h"

// What the reload tests draw and read back.

// The whole picture of each frame, read before it is shown.
struct FrameGrab : FrameObserver {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    void frameDrawn() override
    {
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
        render::current().readPixels({0, 0, width, height}, false, pixels.data());
    }
};

PixelSource checker(Rgba a, Rgba b);
std::size_t distinctColours(const std::vector<std::uint8_t>& pixels);
