// A live run connected to a sync editor of our own, and the beat keys of a production with a tempo.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo/player/FrameObserver.h"
#include "demo/record/Recording.h"
#include "demo/live/Workbench.h"
#include "media/GLWindow.h"
#include "media/ImageFiles.h"
#include "media/MusicPlayer.h"
#include "platform/GLSurface.h"
#include "script/SyncTrack.h"
#include "support/FakeSyncEditor.h"
#include "support/GLTestContext.h"
#include "support/LoadedProduction.h"
#include "support/MainLoopDriver.h"
#include "support/PngReader.h"
#include "support/RunProgram.h"
#include "support/TempDirectory.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The red level in the middle of each frame, read before the frame is shown.
struct CentreProbe : FrameObserver {
    int level = -1;
    int width = 0;
    int height = 0;
    void frameDrawn() override { level = readPixel(width / 2, height / 2)[0]; }
};

void writeTrack(const fs::path& file, const std::vector<TrackKey>& keys)
{
    const std::vector<unsigned char> bytes = encodeTrackFile(keys);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<TrackKey> readTrack(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string problem;
    return decodeTrackFile(bytes.data(), bytes.size(), &problem).value_or(std::vector<TrackKey>{});
}

// The "sync" production (120 bpm, 8 rows a beat: a row is 62.5 ms; white over black as bright as
// the track "level") playing on the music's offline clock.
class SyncSession : public ::testing::Test {
protected:
    void start(RunOptions options = LoadedProduction::headlessOptions())
    {
        production = std::make_unique<LoadedProduction>("sync", options);
        // A quarter, held from row 0: what the file says before the editor says anything.
        writeTrack(production->folder / "production/sync_level.track", {{0, 0.25f, TrackInterpolation::Step}});
        ASSERT_TRUE(startOnOfflineClock(demo()));
        probe.width = demo().window().width;
        probe.height = demo().window().height;
        demo().setFrameObserver(&probe);
    }

    void TearDown() override
    {
        if (production && production->demo) {
            demo().setFrameObserver(nullptr);
        }
    }

    DemoSystem& demo() { return *production->demo; }
    void at(std::uint32_t milliseconds) { demo().music().setOfflineTime(milliseconds); }
    void settle() { settleLoop(demo()); }

    // Passes of the loop until `condition` holds; false after 10 s.
    bool settleUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            settle();
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    bool levelBecomes(int level)
    {
        return settleUntil([&] { return std::abs(probe.level - level) <= 1; });
    }

    std::unique_ptr<LoadedProduction> production;
    CentreProbe probe;
};

RunOptions syncedTo(const FakeSyncEditor& editor)
{
    RunOptions options = LoadedProduction::headlessOptions();
    options.syncEditor = platform::HostPort{"127.0.0.1", editor.port()};
    return options;
}

TEST_F(SyncSession, TheEditorsKeysSeeksPausesAndSaveDriveTheDemo)
{
    FakeSyncEditor editor;
    start(syncedTo(editor));
    at(1000);
    ASSERT_TRUE(editor.waitForTrackRequests(1, 10s, [&] { settle(); }));
    EXPECT_EQ(editor.trackRequests(), std::vector<std::string>{"level"});
    EXPECT_TRUE(demo().workbench()->editorLink()->connected());
    // The editor's keys count from the connection on: it has sent none yet.
    EXPECT_TRUE(levelBecomes(0));

    ASSERT_TRUE(editor.setKey(0, 0, 0.5f, 0));
    EXPECT_TRUE(levelBecomes(128));

    // Paused at the row the editor sets, a key there shows at once; its deletion too.
    ASSERT_TRUE(editor.pause(true));
    ASSERT_TRUE(settleUntil([&] { return demo().isPaused(); }));
    ASSERT_TRUE(editor.setRow(48));
    ASSERT_TRUE(settleUntil([&] { return demo().time() == 3000; })) << demo().time();
    ASSERT_TRUE(editor.setKey(0, 48, 1.0f, 0));
    EXPECT_TRUE(levelBecomes(255));
    ASSERT_TRUE(editor.deleteKey(0, 48));
    EXPECT_TRUE(levelBecomes(128));

    // Playing again, the player reports where playback is, row by row as the clock moves.
    ASSERT_TRUE(editor.pause(false));
    ASSERT_TRUE(settleUntil([&] { return !demo().isPaused(); }));
    at(5000);
    EXPECT_TRUE(settleUntil([&] {
        const std::vector<std::uint32_t> rows = editor.rowReports();
        return !rows.empty() && rows.back() == 80;
    })) << "5000 ms is row 80";

    // The save writes the editor's keys into the production's folder...
    ASSERT_TRUE(editor.setKey(0, 16, 0.75f, 1));
    ASSERT_TRUE(editor.setKey(0, 32, 0.25f, 0));
    const fs::path saved = production->folder / "production/sync_level.track";
    const std::vector<TrackKey> expected{{0, 0.5f, TrackInterpolation::Step},
                                         {16, 0.75f, TrackInterpolation::Linear},
                                         {32, 0.25f, TrackInterpolation::Step}};
    ASSERT_TRUE(editor.saveTracks());
    EXPECT_TRUE(settleUntil([&] { return readTrack(saved) == expected; }));
    demo().setFrameObserver(nullptr);
    production->demo.reset();

    // ...and a capture of its first three seconds, which never connects, plays those values:
    // 0.5 up to row 16 (1000 ms), 0.75 falling to 0.25 by row 32 (2000 ms), then 0.25.
    const fs::path script = production->folder / "production/script.txt";
    std::string text = readFileText(script);
    text.replace(text.find("length = 600000"), 15, "length = 3000");
    writeFileText(script, text);
    const fs::path frames = production->folder / "frames";
    const ProgramResult recorded = runInProcess(production->folder / "production", [&] {
        RunOptions options;
        options.recordingTarget = frames.string();
        options.recordingFps = 4;
        options.frameSize = std::make_pair(64, 48);
        const int result = recordProduction(options);
        platform::shutdownVideo();
        return result;
    });
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    const struct {
        const char* frame;
        int level;
    } expectedFrames[] = {{"frame_000000.png", 128}, {"frame_000003.png", 128}, {"frame_000004.png", 191},
                          {"frame_000006.png", 128}, {"frame_000008.png", 64},  {"frame_000011.png", 64}};
    for (const auto& e : expectedFrames) {
        const RgbImage image = readPngFile(frames / e.frame);
        EXPECT_NEAR(image.pixels.at((static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2) * 3),
                    e.level, 1)
            << e.frame;
    }
}

TEST_F(SyncSession, WithoutAnEditorTheRunPlaysFromTheFilesAndConnectsWhenItStarts)
{
    // A port nobody listens on yet: the editor of the test takes it later.
    std::uint16_t port = 0;
    {
        FakeSyncEditor probeForAPort;
        port = probeForAPort.port();
    }
    RunOptions options = LoadedProduction::headlessOptions();
    options.syncEditor = platform::HostPort{"127.0.0.1", port};
    start(options);
    at(1000);
    EXPECT_TRUE(levelBecomes(64)) << "the file's quarter";
    demo().workbench()->toggleOverlay();
    settle();
    const std::vector<std::string>& lines = demo().workbench()->overlayState().shownLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("  1:3:0"), std::string::npos) << "1000 ms is bar 1, beat 3: " << lines[0];
    EXPECT_EQ(lines[3], "sync: not connected (127.0.0.1:" + std::to_string(port) + ")");

    FakeSyncEditor::Options late;
    late.port = port;
    FakeSyncEditor editor(late);
    ASSERT_TRUE(editor.waitForTrackRequests(1, 10s, [&] { settle(); }));
    ASSERT_TRUE(editor.setKey(0, 0, 1.0f, 0));
    EXPECT_TRUE(levelBecomes(255));
    EXPECT_NE(demo().workbench()->overlayState().shownLines()[3].find("sync: connected to 127.0.0.1:"),
              std::string::npos);

    // The editor goes: the demo plays on with the editor's last keys.
    editor.dropClient();
    at(2000);
    EXPECT_TRUE(settleUntil([&] { return !demo().workbench()->editorLink()->connected(); }));
    EXPECT_TRUE(levelBecomes(255));
}

TEST_F(SyncSession, UpAndDownStepABeatAndMinusAndEqualsABar)
{
    start();
    at(30100);
    settle();
    const struct {
        int key;
        std::uint32_t time;
    } presses[] = {
        {VirtualKey::Down, 30500}, {VirtualKey::Down, 31000}, {VirtualKey::Up, 30500},
        {VirtualKey::Equals, 32000}, {VirtualKey::Equals, 34000}, {VirtualKey::Minus, 32000},
        {VirtualKey::Up, 31500}, {VirtualKey::Minus, 30000},
    };
    for (const auto& press : presses) {
        tapKey(demo(), press.key);
        EXPECT_EQ(demo().time(), press.time) << "key " << press.key;
        EXPECT_EQ(demo().music().getTime(), press.time) << "key " << press.key;
    }
}

} // namespace
