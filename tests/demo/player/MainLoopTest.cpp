/*
 * Drives the loaded tiny production through its main loop with key presses and window events. It
 * checks pause, resume, restart, volume, fullscreen and how the loop ends. The fixture starts
 * playback on the music's offline clock, so demo time equals whatever at() sets. settle runs the
 * loop until it is idle, and press taps a key through it. JumpWatcher is spliced into a released
 * production so the restart test can see timeJumped calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "demo/player/Production.h"
#include "effects/Effect.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "platform/WindowEvents.h"
#include "render/Renderer.h"
#include "support/DrawnTexels.h"
#include "support/LoadedProduction.h"
#include "support/MainLoopDriver.h"

namespace {

// The tiny production loaded and playing on the music's offline clock, so that each pass
// sees exactly the time the test sets. Events go through the real queue.
class MainLoop : public ::testing::Test {
protected:
    // Must be called first in each test; demo(), at() and press() all dereference the production
    // it creates.
    void start(bool sound)
    {
        RunOptions options = LoadedProduction::headlessOptions();
        options.noSound = !sound;
        production = std::make_unique<LoadedProduction>("tiny", options);
        ASSERT_TRUE(startOnOfflineClock(demo()));
    }

    DemoSystem& demo() { return *production->demo; }
    // Demo time follows this clock on the next pass, not at once.
    void at(std::uint32_t milliseconds) { demo().music().setOfflineTime(milliseconds); }

    // Fails the test at once if the event queue refuses the event.
    void post(platform::EventKind kind, int key = 0) { ASSERT_TRUE(platform::postEvent({kind, key})); }

    bool settle() { return settleLoop(demo()); }
    void press(int key) { tapKey(demo(), key); }

    std::unique_ptr<LoadedProduction> production;
};

// While paused, neither the frame count nor demo time moves, even though the clock has gone on to
// 200. F5 then resumes, draws, and takes up the clock's 200.
TEST_F(MainLoop, F8FreezesFramesAndTimeAndF5Resumes)
{
    start(true);
    at(100);
    settle();
    EXPECT_EQ(demo().time(), 100u);

    press(VirtualKey::F8);
    EXPECT_TRUE(demo().isPaused());
    const std::uint32_t frames = demo().framesDrawn();
    at(200);
    settle();
    settle();
    EXPECT_EQ(demo().framesDrawn(), frames);
    EXPECT_EQ(demo().time(), 100u);

    press(VirtualKey::F5);
    EXPECT_FALSE(demo().isPaused());
    EXPECT_GT(demo().framesDrawn(), frames);
    EXPECT_EQ(demo().time(), 200u);
}

// timeAfterF6 is 0 when F6 restarts the tune and 250, the time before the press, when sound is
// off.
struct RestartCase {
    bool sound;
    std::uint32_t timeAfterF6;
};

std::ostream& operator<<(std::ostream& out, const RestartCase& item)
{
    return out << (item.sound ? "Sound" : "Silent");
}

class MainLoopRestart : public MainLoop, public ::testing::WithParamInterface<RestartCase> {};

// F6 plays the tune again, and the picture follows it back; with sound off the tune is left alone.
TEST_P(MainLoopRestart, F6RestartsTheTuneOnlyWithSound)
{
    start(GetParam().sound);
    at(250);
    settle();
    press(VirtualKey::F8);
    ASSERT_TRUE(demo().isPaused());
    press(VirtualKey::F6);
    EXPECT_FALSE(demo().isPaused());
    EXPECT_EQ(demo().time(), GetParam().timeAfterF6);
}

INSTANTIATE_TEST_SUITE_P(MainLoop, MainLoopRestart,
                         ::testing::Values(RestartCase{true, 0u}, RestartCase{false, 250u}));

// Remembers the jumps it is told of.
class JumpWatcher : public Effect {
public:
    // Spans only time 0 on layer 0, with the demo itself as its stage.
    explicit JumpWatcher(Stage* stage) : Effect({stage, "jump_watcher", 0, 0, 0}) {}
    void render(std::uint32_t) override {}
    void timeJumped(std::uint32_t time) override { jumps.push_back(time); }

    std::vector<std::uint32_t> jumps;
};

// The tune played again moves demo time back, which every effect hears of, as of a seek.
TEST_P(MainLoopRestart, F6TellsTheEffectsOfTheJumpItMakes)
{
    start(GetParam().sound);
    // The production is taken out of the demo, extended and handed back, because effects can only
    // be added to a production that is not playing.
    Production playing = demo().releaseProduction();
    auto* watcher = static_cast<JumpWatcher*>(
        playing.effects.insert("jump_watcher", std::make_unique<JumpWatcher>(&demo())));
    demo().playProduction(std::move(playing));
    at(250);
    settle();
    // Drops any jumps reported while starting, so only F6's jump is compared.
    watcher->jumps.clear();

    press(VirtualKey::F6);

    // With sound, the restart reports one jump to 0; without sound, none is reported.
    const std::vector<std::uint32_t> expected =
        GetParam().sound ? std::vector<std::uint32_t>{GetParam().timeAfterF6} : std::vector<std::uint32_t>{};
    EXPECT_EQ(watcher->jumps, expected);
}

// F3 lowers the volume by 10 and F4 raises it by the same step, back to where it began.
TEST_F(MainLoop, F3AndF4StepTheVolume)
{
    start(true);
    const std::int32_t full = demo().music().getVolume();
    press(VirtualKey::F3);
    EXPECT_EQ(demo().music().getVolume(), full - 10);
    press(VirtualKey::F4);
    EXPECT_EQ(demo().music().getVolume(), full);
}

TEST_F(MainLoop, WithoutSoundTheTuneIsSilenced)
{
    start(false);
    EXPECT_EQ(demo().music().getVolume(), 0);
}

struct EndCase {
    const char* name;
    platform::EventKind kind;
    int key;
    bool paused;
};

std::ostream& operator<<(std::ostream& out, const EndCase& item)
{
    return out << item.name;
}

class MainLoopEnd : public MainLoop, public ::testing::WithParamInterface<EndCase> {};

// The pass that takes the quit still calls renderFrame once (which draws nothing while paused),
// then the loop ends.
TEST_P(MainLoopEnd, EndsAfterOneMoreFrame)
{
    start(true);
    at(50);
    if (GetParam().paused) {
        press(VirtualKey::F8);
    }
    post(GetParam().kind, GetParam().key);
    std::uint32_t framesBefore = demo().framesDrawn();
    int passes = 0;
    bool going = true;
    while (going && passes < 10) {
        framesBefore = demo().framesDrawn();
        going = demo().playOnePass();
        ++passes;
    }
    ASSERT_FALSE(going);
    EXPECT_EQ(demo().framesDrawn(), framesBefore + (GetParam().paused ? 0u : 1u));
    // finishPlaying returns 0 after a normal quit, whether by Escape or the close box.
    EXPECT_EQ(demo().finishPlaying(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    MainLoop, MainLoopEnd,
    ::testing::Values(EndCase{"Escape", platform::EventKind::KeyDown, VirtualKey::Escape, false},
                      EndCase{"EscapeWhilePaused", platform::EventKind::KeyDown, VirtualKey::Escape, true},
                      EndCase{"CloseBox", platform::EventKind::Close, 0, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A pass at 300 keeps the loop going, while the pass at 301 ends it and still moves time to 301.
TEST_F(MainLoop, FramesAtTheLengthGoOnAndTheFirstPastItIsTheLast)
{
    start(true);
    at(300);
    EXPECT_TRUE(settle());
    at(301);
    EXPECT_FALSE(demo().playOnePass());
    EXPECT_EQ(demo().time(), 301u);
}

// Switching fullscreen on and off keeps the same GL texture name and size, and the texture draws
// the same texels both times. The loop then runs on.
TEST_F(MainLoop, F1SwitchesFullscreenAndTexturesStayValid)
{
    start(true);
    const Texture& alpha = *demo().production().textures.find("alpha");
    const std::uint32_t texture = alpha.glName();
    const std::pair<int, int> size = render::current().textureSize(texture);
    const std::vector<std::uint8_t> before = drawnTexels(demo(), alpha);
    ASSERT_FALSE(before.empty());

    press(VirtualKey::F1);
    EXPECT_TRUE(demo().window().fullscreen);
    EXPECT_EQ(alpha.glName(), texture);
    EXPECT_EQ(render::current().textureSize(texture), size) << "the texture lives on";
    EXPECT_EQ(drawnTexels(demo(), alpha), before);

    press(VirtualKey::F1);
    EXPECT_FALSE(demo().window().fullscreen);
    EXPECT_EQ(drawnTexels(demo(), alpha), before);
    EXPECT_TRUE(settle());
}

} // namespace
