#include "support/MainLoopDriver.h"

#include <gtest/gtest.h>

#include "demo/DemoSystem.h"
#include "media/MusicPlayer.h"
#include "platform/WindowEvents.h"

bool settleLoop(DemoSystem& demo)
{
    while (platform::eventsPending()) {
        if (!demo.playOnePass()) {
            return false;
        }
    }
    return demo.playOnePass();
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
    demo.music().useOfflineClock();
    demo.startPlaying();
    settleLoop(demo);
    return true;
}
