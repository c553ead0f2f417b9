/*
 * Feeds events through the platform queue and runs DemoSystem passes until the loop has caught up
 * with them.
 */
#include "support/MainLoopDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "demo/player/DemoSystem.h"
#include "demo/live/Workbench.h"
#include "media/MusicPlayer.h"
#include "platform/WindowEvents.h"

bool settleLoop(DemoSystem& demo)
{
    while (platform::eventsPending()) {
        if (!demo.playOnePass()) {
            return false;
        }
    }
    // One more pass once the queue is empty, so the keys taken in by the earlier passes are acted
    // on; its result is the loop's.
    return demo.playOnePass();
}

bool reloadedAfter(DemoSystem& demo, const std::function<void()>& act)
{
    // The message line before act(), for comparison; a reload that leaves exactly the same text
    // goes unseen.
    const std::string before = demo.workbench()->overlayState().reloadResult();
    act();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        settleLoop(demo);
        if (demo.workbench()->overlayState().reloadResult() != before) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void tapKey(DemoSystem& demo, int key)
{
    ASSERT_TRUE(platform::postEvent({platform::EventKind::KeyDown, key}));
    ASSERT_TRUE(platform::postEvent({platform::EventKind::KeyUp, key}));
    settleLoop(demo);
}

bool startOnOfflineClock(DemoSystem& demo)
{
    if (!demo.init()) {
        return false;
    }
    // The offline clock is chosen before playing starts, so the first pass already runs on it.
    demo.music().useOfflineClock();
    demo.startPlaying();
    settleLoop(demo);
    return true;
}
