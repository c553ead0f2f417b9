/*
 * Runs the ten-minute workbench production headless and checks where a --watch session and a plain
 * run part ways: past the length, with a broken script or missing picture at start, with a reload
 * over the texture budget, with a loop alone, and with a picture both loose and in data.dat. Each
 * test builds the production through load or start, moves the music's offline clock with at, and
 * lets the main loop act with settle or reloaded. Files are named relative to the working folder,
 * so edits to script.txt or data/graphics land in the production being run. A probe handed to
 * setFrameObserver is cleared before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/player/FrameObserver.h"
#include "demo/live/Workbench.h"
#include "libs/rararchive/ArchiveWriter.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "support/DrawnTexels.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"
#include "support/MainLoopDriver.h"
#include "support/ProductionFiles.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

// Headless options that differ only in the watch flag.
RunOptions watching(bool watch)
{
    RunOptions options = LoadedProduction::headlessOptions();
    options.watch = watch;
    return options;
}

// The ten-minute workbench production, with or without --watch, on the music's offline clock.
class WatchSession : public ::testing::Test {
protected:
    // The reset comes first because make_unique builds the new production before the assignment
    // would destroy the old one, so two would otherwise exist at once.
    void load(RunOptions options)
    {
        // One window and working folder at a time.
        production.reset();
        production = std::make_unique<LoadedProduction>("workbench", options);
    }
    // ASSERT_TRUE in a void helper only returns from the helper, so a test calling start goes on
    // after a failed start, with the failure recorded.
    void start(RunOptions options)
    {
        load(options);
        ASSERT_TRUE(startOnOfflineClock(demo()));
    }

    DemoSystem& demo() { return *production->demo; }
    void at(std::uint32_t milliseconds) { demo().music().setOfflineTime(milliseconds); }
    // Passes on what settleLoop reports; PastTheEndOnlyAPlainRunEnds expects false from it once a
    // plain run has passed its length.
    bool settle() { return settleLoop(demo()); }

    // Passes of the loop until the overlay's message line changes after `act`.
    bool reloaded(const std::function<void()>& act = [] {}) { return reloadedAfter(demo(), act); }

    std::unique_ptr<LoadedProduction> production;
};

// A plain run ends past its length; a --watch session holds the last frame, paused, until a seek.
TEST_F(WatchSession, PastTheEndOnlyAPlainRunEnds)
{
    // goesOn is the expected value of three things at once: what settle returns, atEnd and
    // isPaused.
    const struct {
        bool watch;
        bool goesOn;
    } cases[] = {{false, false}, {true, true}};
    // Each pass calls start, which drops the previous pass's production before loading a fresh
    // one.
    for (const auto& item : cases) {
        SCOPED_TRACE(item.watch ? "--watch" : "plain");
        start(watching(item.watch));
        // One millisecond past the length of 600000.
        at(600001);
        EXPECT_EQ(settle(), item.goesOn);
        EXPECT_EQ(demo().atEnd(), item.goesOn);
        EXPECT_EQ(demo().isPaused(), item.goesOn);
        if (!item.goesOn) {
            continue;
        }
        // With the clock moved to 600500, neither the frame count nor the demo time may change:
        // the held frame stays at 600001.
        const std::uint32_t frames = demo().framesDrawn();
        at(600500);
        EXPECT_TRUE(settle());
        EXPECT_TRUE(settle());
        EXPECT_EQ(demo().framesDrawn(), frames) << "the last frame stays";
        EXPECT_EQ(demo().time(), 600001u);

        // Home seeks to 0 and clears both the end and the pause, after which demo time follows the
        // offline clock again, as the move to 20 shows.
        tapKey(demo(), VirtualKey::Home);
        EXPECT_FALSE(demo().atEnd());
        EXPECT_FALSE(demo().isPaused());
        EXPECT_EQ(demo().time(), 0u);
        at(20);
        EXPECT_TRUE(settle());
        EXPECT_EQ(demo().time(), 20u);
    }
}

TEST_F(WatchSession, AShortenedLengthHoldsTheSessionInsteadOfEndingIt)
{
    // The session is at 1000 ms when the length drops to 500, so the reload puts it past the end
    // at once; the next clock step must hold it, not end it.
    start(watching(true));
    at(1000);
    settle();
    std::string script = readFileText("script.txt");
    const std::string from = "length = 600000";
    script.replace(script.find(from), from.size(), "length = 500");
    writeFileText("script.txt", script);
    ASSERT_TRUE(reloaded());
    at(1016);
    EXPECT_TRUE(settle());
    EXPECT_TRUE(demo().atEnd());
}

// The colour at the picture's centre, read before the frame is shown.
struct CentreProbe : FrameObserver {
    GLTestContext::Rgb seen{};
    // Reads a fixed point rather than one taken from the window size.
    void frameDrawn() override { seen = readPixel(512, 384); }
};

// A plain run stops on a broken script; a --watch session waits with the error on the overlay
// and plays once a save fixes it.
TEST_F(WatchSession, ABrokenScriptAtStartWaitsForAFixOnlyWithWatch)
{
    // The plain run is tried first and skips the rest through continue once its start fails.
    for (const bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "--watch" : "plain");
        load(watching(watch));
        const std::string good = readFileText("script.txt");
        // An unknown effect name in an unclosed block makes the script unreadable.
        writeFileText("script.txt", good + "effect ( \"no_such_effect\" ) {\n");
        testing::internal::CaptureStderr();
        const bool started = startOnOfflineClock(demo());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Script error: "), std::string::npos) << said;
        // Only a --watch session starts in spite of the script error.
        ASSERT_EQ(started, watch);
        if (!watch) {
            continue;
        }
        EXPECT_TRUE(settle());
        EXPECT_TRUE(demo().workbench()->overlayShown());
        EXPECT_TRUE(demo().workbench()->overlayState().reloadFailed());
        EXPECT_NE(demo().workbench()->overlayState().reloadResult().find("Script error: "), std::string::npos);
        // Nothing of the broken script is loaded, so no effect exists yet.
        EXPECT_TRUE(demo().production().effects.empty());

        // The probe lives only for this pass, so it is cleared from the demo before the pass ends.
        CentreProbe probe;
        demo().setFrameObserver(&probe);
        writeFileText("script.txt", good);
        EXPECT_TRUE(reloaded());
        EXPECT_FALSE(demo().workbench()->overlayState().reloadFailed());
        at(1000);
        EXPECT_TRUE(settle());
        // 51, 102, 153 is the script's tint of 0.2, 0.4, 0.6 out of 255.
        EXPECT_TRUE(near(probe.seen, {51, 102, 153}));
        demo().setFrameObserver(nullptr);
    }
}

// A missing picture at start is loaded once it is saved.
TEST_F(WatchSession, AMissingPictureAtStartLoadsOnceSaved)
{
    load(watching(true));
    fs::remove("data/graphics/wall.png");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(startOnOfflineClock(demo()));
    // The captured text is dropped; the call is there to end the capture.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(demo().workbench()->overlayState().reloadFailed());
    // The lambda runs inside reloadedAfter, which then waits for the overlay's message line to
    // change.
    EXPECT_TRUE(reloaded([] { writeImage("data/graphics/wall.png", 4, 4, 3, plain({10, 200, 30, 255})); }));
    EXPECT_FALSE(demo().workbench()->overlayState().reloadFailed());
    ASSERT_NE(demo().production().textures.find("wall"), nullptr);
    EXPECT_NE(demo().production().textures.find("wall")->glName(), 0u);
}

// Whatever the budget refuses at start, a reload refuses with the same words, and the old
// timeline plays on.
TEST_F(WatchSession, AReloadThatBreaksTheBudgetIsRefusedInTheWordsOfAStart)
{
    // what labels the trace, addition is appended to the script, files writes the files that
    // addition needs, and words is text the refusal must contain.
    const struct {
        const char* what;
        std::string addition;
        std::function<void()> files;
        const char* words;
    } cases[] = {
        {"a capture texture",
         "effect ( \"fade_crossfade\" ) { name = \"big\" begin = 0 end = 600000 layer = 2 alpha = 0.5 "
         "textureSizeX = 4096 textureSizeY = 4096 }\n",
         [] {}, "the render textures of 1 effects need"},
        {"a picture", "graphic { name = \"huge\" file = \"data/graphics/huge.png\" }\n",
         [] { writeImage("data/graphics/huge.png", 2048, 1024, 3, plain({1, 2, 3, 255})); },
         "the textures up to 'data/graphics/huge.png' (2048 x 1024)"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        RunOptions options = watching(true);
        // The 16 MB limit is what each addition has to break.
        options.textureMemoryMegabytes = 16;
        load(options);
        const std::string good = readFileText("script.txt");
        item.files();
        writeFileText("script.txt", good + item.addition);
        testing::internal::CaptureStderr();
        // Under --watch the start goes ahead even though the budget refuses the addition.
        ASSERT_TRUE(startOnOfflineClock(demo()));
        testing::internal::GetCapturedStderr();
        const std::string atStart = demo().workbench()->overlayState().reloadResult();
        EXPECT_NE(atStart.find(item.words), std::string::npos) << atStart;
        EXPECT_NE(atStart.find("more than the limit of 16 MB"), std::string::npos) << atStart;

        // A good reload first, so the effect pointer taken next belongs to a timeline that is
        // known to play.
        ASSERT_TRUE(reloaded([&] { writeFileText("script.txt", good); }));
        ASSERT_FALSE(demo().workbench()->overlayState().reloadFailed());
        const Effect* playing = demo().production().effects.find("tint");
        ASSERT_NE(playing, nullptr);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(reloaded([&] { writeFileText("script.txt", good + item.addition); }));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(demo().workbench()->overlayState().reloadFailed());
        EXPECT_EQ(demo().workbench()->overlayState().reloadResult(), atStart);
        // The same Effect object shows that the refused reload left the loaded production
        // untouched.
        EXPECT_EQ(demo().production().effects.find("tint"), playing) << "the old timeline plays on";
    }
}

// With a loop and no start time, the run opens at the loop's in point of 17000, not at 0.
TEST_F(WatchSession, LoopAloneStartsAtItsInPoint)
{
    RunOptions options = watching(false);
    options.loop = std::make_pair(17000u, 23000u);
    start(options);
    EXPECT_EQ(demo().time(), 17000u);
    EXPECT_EQ(demo().music().getTime(), 17000u);
}

// Writes data.dat in the working folder with a single entry, named exactly as given; the ASSERT
// returns only from this function.
void packDataDat(const std::string& entry, const std::string& bytes)
{
    const std::vector<rararchive::PackFile> files{{entry, std::vector<std::uint8_t>(bytes.begin(), bytes.end())}};
    const rararchive::PackResult packed = rararchive::packArchive(files, {});
    ASSERT_TRUE(packed.ok) << packed.error;
    std::ofstream("data.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.archive.data()), static_cast<std::streamsize>(packed.archive.size()));
}

// Gives -1, -1, -1 when no texels could be read, otherwise the first three bytes of the first
// texel.
std::array<int, 3> firstTexel(const DemoSystem& demo, const Texture& texture)
{
    const std::vector<std::uint8_t> texels = drawnTexels(demo, texture);
    if (texels.empty()) {
        return {-1, -1, -1};
    }
    return {texels[0], texels[1], texels[2]};
}

// The wall as the script spells it, packed into data.dat in red and loose in the folder in blue.
class LooseOverArchive : public WatchSession, public ::testing::WithParamInterface<const char*> {};

TEST_P(LooseOverArchive, ALoosePictureWinsAndItsSaveShows)
{
    load(watching(true));
    // The loose picture is always written at the slash path, so with the backslash spelling the
    // test expects the loose file to be matched to the script's spelling all the same.
    const std::string spelling = GetParam();
    std::string script = readFileText("script.txt");
    const std::string from = "data/graphics/wall.png";
    script.replace(script.find(from), from.size(), spelling);
    writeFileText("script.txt", script);
    // The red picture is encoded to a file only to get its PNG bytes for the archive, then removed
    // so that it cannot be found loose.
    writeImage("./red.png", 4, 4, 3, plain({220, 10, 10, 255}));
    packDataDat(spelling, readFileText("red.png"));
    fs::remove("red.png");
    writeImage("data/graphics/wall.png", 4, 4, 3, plain({10, 10, 220, 255}));

    testing::internal::CaptureStderr();
    ASSERT_TRUE(startOnOfflineClock(demo()));
    const std::string said = testing::internal::GetCapturedStderr();
    // The choice of the loose file is reported both on stderr and on the overlay.
    EXPECT_NE(said.find("from the folder over data.dat"), std::string::npos) << said;
    EXPECT_NE(demo().workbench()->overlayState().reloadResult().find("from the folder over data.dat"),
              std::string::npos);
    at(1000);
    settle();
    EXPECT_EQ(firstTexel(demo(), *demo().production().textures.find("wall")), (std::array<int, 3>{10, 10, 220}));

    // A save of the loose file alone has to trigger the reload and bring in the new pixels.
    writeImage("data/graphics/wall.png", 4, 4, 3, plain({10, 200, 30, 255}));
    ASSERT_TRUE(reloaded());
    EXPECT_EQ(firstTexel(demo(), *demo().production().textures.find("wall")), (std::array<int, 3>{10, 200, 30}));

    // Without the loose file, data.dat's entry is what plays.
    fs::remove("data/graphics/wall.png");
    // The line may read as the last one did, so the reload is followed to its end instead.
    tapKey(demo(), VirtualKey::F9);
    // Waits at most 100 passes of about 10 ms each, so a reload that never finishes fails the
    // ASSERT that follows instead of hanging.
    for (int pass = 0; pass < 100 && demo().workbench()->reloading(); ++pass) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(demo().workbench()->reloading());
    EXPECT_FALSE(demo().workbench()->overlayState().reloadFailed());
    // The red texel shows that, once the loose file is gone, the archive entry is loaded.
    EXPECT_EQ(firstTexel(demo(), *demo().production().textures.find("wall")), (std::array<int, 3>{220, 10, 10}));
}

// The test names come from the parameter's index: 0 is the slash spelling, 1 the backslash one.
INSTANTIATE_TEST_SUITE_P(Spellings, LooseOverArchive, testing::Values("data/graphics/wall.png", "data\\graphics\\wall.png"),
                         [](const auto& info) { return std::string(info.index == 0 ? "slashes" : "backslashes"); });

} // namespace
