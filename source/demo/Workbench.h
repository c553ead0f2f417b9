#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo/LoopSpan.h"
#include "demo/Overlay.h"

class DemoSystem;

namespace platform {
class FileWatcher;
}

// The demo maker's side of a live run: moving in time, the loop, the overlay, and reloading
// the production. A plain run that uses none of its keys or options plays as without it.
class Workbench {
public:
    explicit Workbench(DemoSystem& demo);
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // After the tune started: --start-at and --loop; the overlay shows from the start with --watch.
    void start();
    // The keys of the demo maker, each taken once.
    void handleKeys();
    // Time as the frame about to be drawn reads it, after the loop: past the out point it
    // goes back to the in point, music and all.
    std::uint32_t frameTime(std::uint32_t clockTime);
    // Once per seek while paused: the one frame that shows the new time.
    bool takePausedFrame();
    // Drawn over the finished timeline, before the picture is shown.
    void afterTimeline();

    // Moves demo time and the music together; effects are told of the jump.
    void seekTo(std::uint32_t time);

    // Reads the script again and swaps in the new timeline, keeping the textures and models
    // whose file did not change; a failure changes nothing. One line on stderr either way.
    bool reload();

    bool overlayShown() const { return overlayOn; }
    const Overlay& overlayState() const { return overlay; }
    const LoopSpan& loop() const { return span; }

private:
    // Size and time of the last write of every file the production uses, when it was loaded.
    using Stamps = std::map<std::string, std::string>;
    struct Production;

    std::vector<std::string> productionFiles() const;
    Stamps stampFiles() const;
    std::set<std::string> changedSince(const Stamps& before) const;
    bool rebuild(const std::set<std::string>& changed, Production& old, std::string& summary);
    void restore(Production& old);
    void watchProduction();

    // One frame of 1/60 s from `time`, on the grid of whole frames.
    static std::uint32_t frameStep(std::uint32_t time, int direction);

    DemoSystem& demo;
    LoopSpan span;
    Overlay overlay;
    bool overlayOn = false;
    bool pausedFrameDue = false;
    std::unique_ptr<platform::FileWatcher> watcher;
    Stamps stamps;
};
