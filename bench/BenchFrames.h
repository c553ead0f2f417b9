#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/GLWindow.h"
#include "media/PictureDecoder.h"
#include "platform/GLSurface.h"
#include "render/Renderer.h"

// Shared by the effect benchmarks: the window, a picture from RGBA texels, and frame timing.

// A window's GL context and the renderer drawing in it, which goes first.
struct BenchWindow {
    std::unique_ptr<platform::GLSurface> surface;
    std::unique_ptr<render::Renderer> renderer;
};

// A hidden window of width x height with the player's projection and initial GL state; null
// (after a line on stderr) when no GL context can be had.
inline std::unique_ptr<BenchWindow> openBenchWindow(const char* program, int width, int height)
{
    platform::SurfaceOptions options;
    options.title = program;
    options.width = width;
    options.height = height;
    options.hidden = true;
    std::string error;
    auto surface = platform::GLSurface::create(options, &error);
    if (!surface) {
        std::fprintf(stderr, "%s: no GL context: %s\n", program, error.c_str());
        return nullptr;
    }
    auto window = std::make_unique<BenchWindow>();
    window->surface = std::move(surface);
    window->renderer = std::make_unique<render::Renderer>();
    GLWindow::resizeScene(width, height);
    GLWindow::initScene();
    return window;
}

// A size x size picture of RGBA texels, rows bottom first, as Texture::upload takes it.
inline DecodedPicture rgbaPicture(int size, std::vector<std::uint8_t> texels)
{
    return DecodedPicture{size, size, 4, std::move(texels)};
}

// Wall milliseconds per frame of drawFrame (given the demo time) followed by the GL finishing
// it, over frames frames stepping time by step, after one unmeasured frame that warms the driver up.
inline double timeFrames(int frames, std::uint32_t step, const std::function<void(std::uint32_t)>& drawFrame)
{
    std::uint32_t time = 0;
    const auto frame = [&] {
        drawFrame(time);
        render::current().finish();
        time += step;
    };
    frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        frame();
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}
