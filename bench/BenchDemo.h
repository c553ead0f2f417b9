#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "demo/player/DemoSystem.h"
#include "media/MusicPlayer.h"

// Shared by the benchmarks that play a whole production.

inline std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The production in the working directory, loaded as a windowed run without sound (as --watch
// sets one up, with watch) and playing on the music's offline clock; throws when it does not load.
inline std::unique_ptr<DemoSystem> playOnOfflineClock(bool watch)
{
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    options.noSound = true;
    options.watch = watch;
    auto demo = std::make_unique<DemoSystem>(options);
    if (!demo->init()) {
        throw std::runtime_error("the example did not load");
    }
    demo->music().useOfflineClock();
    demo->startPlaying();
    return demo;
}
