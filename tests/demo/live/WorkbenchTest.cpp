/*
 * Drives the workbench's live controls on the ten-minute workbench production, with keys sent
 * through the real event queue and time taken from the music's offline clock. The first group
 * covers seek keys, keys queued within one frame, pausing and frame steps, the loop and its
 * command-line form, and the overlay toggle, checking that demo time and music time move together.
 * ReloadLoop reruns the production with --watch and a centre PixelProbe, and checks that script,
 * texture and shader changes show at the same demo time while a failed reload keeps the last good
 * picture. PixelProbe reads one pixel of each drawn frame, so its x and y must be set before it is
 * attached.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/player/FrameObserver.h"
#include "demo/live/Workbench.h"
#include "platform/WindowEvents.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "render/Renderer.h"
#include "support/DrawnTexels.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"
#include "support/MainLoopDriver.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace {

// The colour at one point of each frame, read before the frame is shown.
struct PixelProbe : FrameObserver {
    // Window coordinates, set by the test before the probe is handed to setFrameObserver.
    int x = 0;
    int y = 0;
    GLTestContext::Rgb seen{};
    void frameDrawn() override { seen = readPixel(x, y); }
};

// The ten-minute workbench production playing on the music's offline clock; keys go through
// the real event queue.
class WorkbenchLoop : public ::testing::Test {
protected:
    void start(RunOptions options = LoadedProduction::headlessOptions())
    {
        production = std::make_unique<LoadedProduction>("workbench", options);
        ASSERT_TRUE(startOnOfflineClock(demo()));
    }

    DemoSystem& demo() { return *production->demo; }
    // Only moves the clock; demo time follows at the next settle or key press.
    void at(std::uint32_t milliseconds) { demo().music().setOfflineTime(milliseconds); }

    bool settle() { return settleLoop(demo()); }
    void press(int key) { tapKey(demo(), key); }

    std::unique_ptr<LoadedProduction> production;
};

// Right and Left step 1000 ms, PageDown and PageUp 10000, Home goes to 0: 30000, 31000, 30000,
// 40000, 30000, 20000, 0, then Left stays at 0 and PageDown reaches 10000.
TEST_F(WorkbenchLoop, SeekKeysMoveDemoTimeAndTheMusicTogether)
{
    start();
    at(30000);
    settle();
    const struct {
        int key;
        std::uint32_t time;
    } presses[] = {
        {VirtualKey::Right, 31000},    {VirtualKey::Left, 30000},  {VirtualKey::PageDown, 40000},
        {VirtualKey::PageUp, 30000},   {VirtualKey::PageUp, 20000}, {VirtualKey::Home, 0},
        {VirtualKey::Left, 0},         {VirtualKey::PageDown, 10000},
    };
    for (const auto& press : presses) {
        this->press(press.key);
        EXPECT_EQ(demo().time(), press.time) << "key " << press.key;
        EXPECT_EQ(demo().music().getTime(), press.time) << "key " << press.key;
    }
    // 599500 plus 10000 would pass the length, so the seek stops at 600000.
    at(599500);
    settle();
    press(VirtualKey::PageDown);
    EXPECT_EQ(demo().time(), 600000u) << "held to the length";
}

// Presses queued before the loop looks, as when they come quicker than frames: each one acts,
// in the order they came.
TEST_F(WorkbenchLoop, KeysPressedWithinOneFrameEachCountInOrder)
{
    start();
    at(30000);
    settle();
    const struct {
        const char* what;
        std::vector<int> keys;
        std::uint32_t time;
        bool paused;
    } cases[] = {
        {"three Lefts", {VirtualKey::Left, VirtualKey::Left, VirtualKey::Left}, 27000, false},
        {"Right, PageDown, Left", {VirtualKey::Right, VirtualKey::PageDown, VirtualKey::Left}, 37000, false},
        {"pause then three frame steps", {VirtualKey::F8, VirtualKey::Period, VirtualKey::Period, VirtualKey::Period}, 37050, true},
        {"resume, pause, resume", {VirtualKey::F5, VirtualKey::F8, VirtualKey::F5}, 37050, false},
    };
    // The cases run in order, each starting where the last one ended.
    for (const auto& item : cases) {
        for (int key : item.keys) {
            // Every press is queued before a single settle, so the loop finds them all at once.
            // From 37000 ms, which is frame 2220 of 1/60 s, three frame steps reach frame 2223,
            // 37050 ms.
            ASSERT_TRUE(platform::postEvent({platform::EventKind::KeyDown, key}));
            ASSERT_TRUE(platform::postEvent({platform::EventKind::KeyUp, key}));
        }
        settle();
        EXPECT_EQ(demo().time(), item.time) << item.what;
        EXPECT_EQ(demo().isPaused(), item.paused) << item.what;
    }
}

// With the overlay on, F8 draws the frozen frame once more so that the overlay says it is paused.
TEST_F(WorkbenchLoop, PausingUnderTheOverlayShowsThePausedMark)
{
    start();
    at(5000);
    press(VirtualKey::F2);
    // rfind from position 0 returning 0 checks that the first line starts with that text.
    ASSERT_EQ(demo().workbench()->overlayState().shownLines().at(0).rfind("playing  0:05.000 / 10:00.000", 0), 0u);
    const std::uint32_t frames = demo().framesDrawn();
    press(VirtualKey::F8);
    // F8 under the overlay draws exactly one frame at once, and the paused loop draws none after
    // it.
    EXPECT_EQ(demo().framesDrawn(), frames + 1);
    EXPECT_EQ(demo().workbench()->overlayState().shownLines().at(0), "PAUSED  0:05.000 / 10:00.000");
    settle();
    EXPECT_EQ(demo().framesDrawn(), frames + 1);
}

TEST_F(WorkbenchLoop, WhilePausedASeekOrAFrameStepDrawsExactlyOneFrame)
{
    start();
    at(5000);
    settle();
    press(VirtualKey::F8);
    ASSERT_TRUE(demo().isPaused());
    const struct {
        int key;
        std::uint32_t time;
    } presses[] = {
        // 5000 ms is frame 300 of 1/60 s.
        {VirtualKey::Period, 5017}, {VirtualKey::Period, 5033}, {VirtualKey::Comma, 5017},
        {VirtualKey::Right, 6017},  {VirtualKey::Comma, 6000},  {VirtualKey::Home, 0},
        {VirtualKey::Comma, 0},
    };
    // Each frame step moves to a neighbouring frame boundary: from 6017 ms, a little past frame
    // 361, Comma lands on frame 360, 6000 ms. At 0, Comma stays at 0 but still draws a frame.
    for (const auto& press : presses) {
        const std::uint32_t frames = demo().framesDrawn();
        this->press(press.key);
        settle();
        EXPECT_EQ(demo().framesDrawn(), frames + 1) << "key " << press.key;
        EXPECT_EQ(demo().time(), press.time) << "key " << press.key;
        EXPECT_TRUE(demo().isPaused());
    }
    // Frame steps do nothing while playing.
    press(VirtualKey::F5);
    // Playing, the clock alone moves time, and the Period pressed afterwards leaves it at 7000.
    at(7000);
    settle();
    press(VirtualKey::Period);
    EXPECT_EQ(demo().time(), 7000u);
}

TEST_F(WorkbenchLoop, ALoopWrapsTimeAndMusicBackToItsInPoint)
{
    start();
    at(2000);
    settle();
    // The opening bracket sets the in point at the current 2000 ms, the closing one the out point
    // at 3500.
    press(VirtualKey::BracketOpen);
    at(3500);
    settle();
    press(VirtualKey::BracketClose);
    ASSERT_TRUE(demo().workbench()->loop().active());
    at(3400);
    settle();
    EXPECT_EQ(demo().time(), 3400u);
    // One millisecond past the out point wraps both demo and music back to 2000.
    at(3501);
    settle();
    EXPECT_EQ(demo().time(), 2000u);
    EXPECT_EQ(demo().music().getTime(), 2000u);

    // Backspace clears the loop, so 3600 plays through.
    press(VirtualKey::Backspace);
    at(3600);
    settle();
    EXPECT_EQ(demo().time(), 3600u);
}

TEST_F(WorkbenchLoop, StartAtAndLoopFromTheCommandLine)
{
    RunOptions options = LoadedProduction::headlessOptions();
    options.startAt = 42000;
    // The start time of 42000 lies inside the loop; passing 43000 wraps to 41000, and a loop given
    // on the command line leaves the overlay hidden.
    options.loop = std::make_pair(41000u, 43000u);
    start(options);
    EXPECT_EQ(demo().time(), 42000u);
    EXPECT_EQ(demo().music().getTime(), 42000u);
    at(43001);
    settle();
    EXPECT_EQ(demo().time(), 41000u);
    EXPECT_FALSE(demo().workbench()->overlayShown());
}

TEST_F(WorkbenchLoop, F2TogglesTheOverlayOverThePicture)
{
    start();
    PixelProbe corner;
    corner.x = 3;
    // y is counted up from the bottom edge, which puts the point under the overlay's panel at top
    // left.
    corner.y = demo().window().height - 3;
    demo().setFrameObserver(&corner);
    at(1000);
    settle();
    const GLTestContext::Rgb tint{51, 102, 153};
    EXPECT_TRUE(near(corner.seen, tint));
    press(VirtualKey::F2);
    EXPECT_TRUE(demo().workbench()->overlayShown());
    at(1020);
    settle();
    // The overlay's dark panel sits in the top left corner, over the tint.
    EXPECT_LT(corner.seen[2], 100);
    press(VirtualKey::F2);
    at(1040);
    settle();
    EXPECT_TRUE(near(corner.seen, tint));
    demo().setFrameObserver(nullptr);
}

} // namespace

namespace {

// The script's tint of 0.2, 0.4, 0.6, scaled to 255.
const GLTestContext::Rgb firstTint{51, 102, 153};

// Reads the source copy of the script, not the working one, and swaps the first occurrence of the
// tint; without a match, find gives npos and replace throws std::out_of_range.
std::string workbenchScript(const std::string& fadeColour)
{
    std::string text = readFileText(DEMOPLAYER_SOURCE_DIR "/tests/productions/workbench/script.txt");
    const std::string from = "0.2, 0.4, 0.6";
    text.replace(text.find(from), from.size(), fadeColour);
    return text;
}

// A live run with --watch whose frames the probe reads at the picture's centre.
class ReloadLoop : public WorkbenchLoop {
protected:
    // Settling at 1000 ms before any test body runs gives the probe a first frame of the original
    // script.
    void SetUp() override
    {
        RunOptions options = LoadedProduction::headlessOptions();
        options.watch = true;
        start(options);
        probe.x = demo().window().width / 2;
        probe.y = demo().window().height / 2;
        demo().setFrameObserver(&probe);
        at(1000);
        settle();
    }

    // probe is destroyed before the production held by the base class, so it is cleared from the
    // demo first.
    void TearDown() override { demo().setFrameObserver(nullptr); }

    // Passes of the loop until a reload has happened (see reloadedAfter).
    bool reloaded() { return reloadedAfter(demo()); }

    PixelProbe probe;
};

TEST_F(ReloadLoop, ARewrittenScriptShowsAtTheSameDemoTime)
{
    ASSERT_TRUE(near(probe.seen, firstTint));
    // The pointer is compared, never dereferenced, after the reload.
    Effect* before = demo().production().effects.find("tint");
    writeFileText("script.txt", workbenchScript("0.8, 0.2, 0.2"));
    ASSERT_TRUE(reloaded());
    EXPECT_FALSE(demo().workbench()->overlayState().reloadFailed());
    // A successful script reload builds a new Effect object, while demo time stays at 1000.
    EXPECT_NE(demo().production().effects.find("tint"), before);
    EXPECT_EQ(demo().time(), 1000u);
    EXPECT_TRUE(near(probe.seen, {204, 51, 51}));
}

TEST_F(ReloadLoop, AScriptWrittenThenRenamedIsNoticed)
{
    // Writing under another name and renaming over script.txt must also count as a change.
    writeFileText("script.tmp", workbenchScript("0.2, 0.8, 0.2"));
    std::filesystem::rename("script.tmp", "script.txt");
    ASSERT_TRUE(reloaded());
    EXPECT_TRUE(near(probe.seen, {51, 204, 51}));
}

TEST_F(ReloadLoop, ABrokenScriptKeepsTheOldPictureAndSaysWhyOnStderr)
{
    const Texture* wall = demo().production().textures.find("wall");
    // Capture starts before the write, so whatever the reload prints is collected.
    testing::internal::CaptureStderr();
    writeFileText("script.txt", workbenchScript("0.8, 0.2, 0.2") + "effect ( \"no_such_effect\" ) {\n");
    const bool happened = reloaded();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(happened);
    EXPECT_TRUE(demo().workbench()->overlayState().reloadFailed());
    EXPECT_NE(said.find("Script error: "), std::string::npos) << said;
    EXPECT_NE(said.find("reload failed"), std::string::npos) << said;
    EXPECT_NE(demo().workbench()->overlayState().reloadResult().find("Script error: "), std::string::npos);
    // The failed reload keeps the very same texture object, and its GL name stays live.
    EXPECT_EQ(demo().production().textures.find("wall"), wall);
    EXPECT_NE(wall->glName(), 0u);
    at(1100);
    settle();
    EXPECT_TRUE(near(probe.seen, firstTint));

    // Fixed, it loads.
    writeFileText("script.txt", workbenchScript("0.8, 0.2, 0.2"));
    ASSERT_TRUE(reloaded());
    EXPECT_FALSE(demo().workbench()->overlayState().reloadFailed());
    EXPECT_TRUE(near(probe.seen, {204, 51, 51}));
}

TEST_F(ReloadLoop, ATextureRewrittenOnDiskShowsItsNewPixelsAndTheOthersStay)
{
    const std::uint32_t before = demo().production().textures.find("wall")->glName();
    writeImage("data/graphics/wall.png", 4, 4, 3, plain({10, 200, 30, 255}));
    ASSERT_TRUE(reloaded());
    const std::uint32_t after = demo().production().textures.find("wall")->glName();
    // The old GL name either no longer has a size, or is reused by the new texture.
    const bool beforeLives = render::current().textureSize(before) != std::pair{0, 0};
    EXPECT_FALSE(beforeLives && before != after) << "the old texture was freed";
    const std::vector<std::uint8_t> texels = drawnTexels(demo(), *demo().production().textures.find("wall"));
    // 4 by 4 texels of 4 bytes each.
    ASSERT_EQ(texels.size(), 4u * 4u * 4u);
    EXPECT_EQ(int{texels[0]}, 10);
    EXPECT_EQ(int{texels[1]}, 200);
    EXPECT_EQ(int{texels[2]}, 30);

    // A reload with nothing changed keeps it.
    tapKey(demo(), VirtualKey::F9);
    EXPECT_EQ(demo().production().textures.find("wall")->glName(), after);
}

// A shader effect added by a script reload plays from then on; a saved shader file is rebuilt in
// its effect alone, a broken one keeps the last good picture and says where, a fix shows.
TEST_F(ReloadLoop, ASavedShaderRebuildsItsEffectAndABrokenOneKeepsTheLastGoodPicture)
{
    std::filesystem::create_directories("shaders");
    // With level at 0.2 the shader writes red 51, no green and full blue, within 2 of each.
    writeFileText("shaders/tint.glsl", "uniform float level;\nvoid main()\n{\n    gl_FragColor = vec4(level, 0.0, 1.0, 1.0);\n}\n");
    writeFileText("script.txt", workbenchScript("0.2, 0.4, 0.6") +
                                    "effect ( \"shader_standard\" ) { name = \"glsl\" begin = 0 end = 600000 layer = 2\n"
                                    "  file = \"shaders/tint.glsl\" level = 0.2\n}\n");
    ASSERT_TRUE(reloaded());
    ASSERT_FALSE(demo().workbench()->overlayState().reloadFailed()) << demo().workbench()->overlayState().reloadResult();
    EXPECT_PRED3(near, probe.seen, (GLTestContext::Rgb{51, 0, 255}), 2);
    const Effect* shader = demo().production().effects.find("glsl");

    testing::internal::CaptureStderr();
    writeFileText("shaders/tint.glsl", "uniform float level;\nvoid main()\n{\n    gl_FragColor = vec4(level, 0.0, 1.0)\n}\n");
    const bool happened = reloaded();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(happened);
    EXPECT_TRUE(demo().workbench()->overlayState().reloadFailed());
    const std::string shown = demo().workbench()->overlayState().reloadResult();
    EXPECT_NE(shown.find("shaders/tint.glsl:5:"), std::string::npos) << shown;
    EXPECT_NE(said.find("shaders/tint.glsl:5:"), std::string::npos) << said;
    at(1100);
    settle();
    // A moment later the picture is still the last good shader's.
    EXPECT_PRED3(near, probe.seen, (GLTestContext::Rgb{51, 0, 255}), 2);

    // level times 5 is 1.0 for the level of 0.2, so the picture turns full green.
    writeFileText("shaders/tint.glsl", "uniform float level;\nvoid main() { gl_FragColor = vec4(0.0, level * 5.0, 0.0, 1.0); }\n");
    ASSERT_TRUE(reloaded());
    EXPECT_FALSE(demo().workbench()->overlayState().reloadFailed());
    EXPECT_PRED3(near, probe.seen, (GLTestContext::Rgb{0, 255, 0}), 2);
    EXPECT_EQ(demo().production().effects.find("glsl"), shader) << "rebuilt in place, not made again";
}

} // namespace
