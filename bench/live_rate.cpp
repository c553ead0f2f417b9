// The native player's frame rate in a live run, for comparison with the web page's (web/test/live.mjs
// measures the page the same way): a windowed 1024 x 768 run of the production without sound, so
// on the silent clock, from 10.5 s for a stretch of wall time.
// Usage: bench_live_rate [PRODUCTION_DIR] [SECONDS]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "demo/player/DemoSystem.h"
#include "platform/IsolationHelper.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    platform::startIsolationHelper();
    const fs::path production = fs::absolute(argc > 1 ? argv[1] : "examples/glasswake");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    if (!fs::is_regular_file(production / "script.txt") || seconds < 1) {
        std::fprintf(stderr, "usage: bench_live_rate [PRODUCTION_DIR] [SECONDS]; no script.txt in %s?\n",
                     production.c_str());
        return 2;
    }
    // Headless: the player's offscreen window, as on the machines the page is measured on.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    fs::current_path(production);
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    options.noSound = true;
    options.startAt = 10500;
    DemoSystem demo(options);
    if (!demo.init()) {
        std::fprintf(stderr, "%s did not load\n", production.c_str());
        return 1;
    }
    demo.startPlaying();
    // The first frames build shaders and upload textures: a second of play first, as the page's
    // measurement starts once the demo is past 10.5 s.
    const auto warmUpEnd = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < warmUpEnd && demo.playOnePass()) {
    }
    const std::uint32_t firstFrames = demo.framesDrawn();
    const std::uint32_t firstTime = demo.time();
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    bool playing = true;
    while (playing && Clock::now() < end) {
        playing = demo.playOnePass();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const std::uint32_t frames = demo.framesDrawn() - firstFrames;
    std::printf("native live run of %s, 1024 x 768 windowed, silent clock\n", production.c_str());
    std::printf("demo time %u -> %u ms, %u frames in %.1f s: %.1f frames/s\n", firstTime, demo.time(), frames, wall,
                frames / wall);
    demo.finishPlaying();
    demo.shutdown();
    return 0;
}
