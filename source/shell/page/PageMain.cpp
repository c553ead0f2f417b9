// The page's player: plays the production the page put in /production, live with the music as
// its clock, or, for tests, renders the frames of given demo times as a recording would and hands
// each one's pixels to the page. It runs as the browser's animation-frame callback, a step at a
// time, and never waits: the page is built without Asyncify.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo/player/DemoSystem.h"
#include "demo/player/ExitCodes.h"
#include "demo/player/FrameObserver.h"
#include "demo/record/RecordingFrames.h"
#include "media/MusicPlayer.h"
#include "platform/MessageBox.h"
#include "render/Renderer.h"

namespace {

constexpr const char* ProductionFolder = "/production";
constexpr int DefaultFixedFps = 60;

EM_JS(void, webFinished, (int code), {
    if (Module.onPlayerFinished) Module.onPlayerFinished(code);
});

EM_JS(void, webHandFrame, (int time, const void* pixels, int width, int height), {
    if (Module.onFixedFrame) Module.onFixedFrame(time, HEAPU8.slice(pixels, pixels + width * height * 4), width, height);
});

EM_JS(void, webDemoFrame, (int time), {
    if (Module.onDemoFrame) Module.onDemoFrame(time);
});

// Tells the page the demo time of each frame of the demo itself (not the loading screen).
class FrameReport final : public FrameObserver {
public:
    explicit FrameReport(const DemoSystem& demo) : demo(demo) {}
    void frameDrawn() override { webDemoFrame(static_cast<int>(demo.time())); }

private:
    const DemoSystem& demo;
};

// Hands over the frames whose demo time is one of the wanted ones, read before the swap.
class FrameHandover final : public FrameObserver {
public:
    FrameHandover(DemoSystem& demo, std::set<std::uint32_t> wanted) : demo(demo), wanted(std::move(wanted)) {}
    void frameDrawn() override
    {
        if (wanted.count(demo.time()) == 0) {
            return;
        }
        const auto size = demo.windowSize();
        pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
        render::current().readPixels({0, 0, size.width, size.height}, true, pixels.data());
        webHandFrame(static_cast<int>(demo.time()), pixels.data(), size.width, size.height);
    }

private:
    DemoSystem& demo;
    std::set<std::uint32_t> wanted;
    std::vector<std::uint8_t> pixels;
};

std::set<std::uint32_t> timesIn(const std::string& list)
{
    std::set<std::uint32_t> times;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        times.insert(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
    }
    return times;
}

// The fixed clock renders this many frames in one animation frame: the page still answers.
constexpr int FixedFramesPerStep = 30;

// One run of the player, a step in each animation frame: the window, the load a piece at a time
// behind its loading bar, then a pass of the main loop (or a batch of fixed-clock frames).
class PageRun {
public:
    PageRun(RunOptions options, std::set<std::uint32_t> fixedTimes, int fixedFps)
        : demo(std::move(options), setupFor(fixedTimes)), fixedTimes(std::move(fixedTimes)),
          fixedFps(fixedFps), report(demo), handover(demo, this->fixedTimes)
    {
    }

    // False once the run is over, with its exit code in result().
    bool step()
    {
        switch (stage) {
        case Stage::Opening:
            return open();
        case Stage::Loading:
            return loadPiece();
        case Stage::Playing:
            return fixed() ? renderFixedFrames() : playPass();
        case Stage::Over:
            break;
        }
        return false;
    }

    // After a fault of ours: what was made goes, and the run ends failed.
    void abandon() { finish(ExitFailed); }

    int result() const { return code; }

private:
    enum class Stage { Opening, Loading, Playing, Over };

    // The fixed clock's frames are a recording's, handed to the page.
    static PlayerSetup setupFor(const std::set<std::uint32_t>& fixedTimes)
    {
        return fixedTimes.empty() ? PlayerSetup::liveRun() : PlayerSetup::recording();
    }

    bool fixed() const { return !fixedTimes.empty(); }

    bool open()
    {
        if (!demo.open() || !demo.beginLoad()) {
            return finish(ExitFailed);
        }
        stage = Stage::Loading;
        return true;
    }

    bool loadPiece()
    {
        const DemoSystem::LoadProgress progress = demo.loadNext();
        if (progress == DemoSystem::LoadProgress::Failed) {
            return finish(ExitFailed);
        }
        if (progress == DemoSystem::LoadProgress::Done) {
            demo.startPlaying();
            first = demo.music().isStream ? std::max<std::int32_t>(demo.production().start, 0) : 0;
            demo.setFrameObserver(fixed() ? static_cast<FrameObserver*>(&handover) : &report);
            stage = Stage::Playing;
        }
        return true;
    }

    bool playPass() { return demo.playNextPass() || finish(demo.finishPlaying()); }

    // Every frame a recording at the fps would draw, up to the last wanted time, so that effects
    // that carry state across frames show what the recording shows.
    bool renderFixedFrames()
    {
        for (int drawn = 0; drawn < FixedFramesPerStep; ++drawn, ++frame) {
            const std::int64_t time = recordingFrameTime(first, frame, fixedFps);
            if (time > static_cast<std::int64_t>(*fixedTimes.rbegin())) {
                return finish(ExitPlayed);
            }
            demo.music().setOfflineTime(static_cast<std::uint32_t>(time));
            demo.renderFrame();
        }
        return true;
    }

    // Always false, for returning: the run is over.
    bool finish(int exitCode)
    {
        if (stage != Stage::Over) {
            demo.setFrameObserver(nullptr);
            demo.shutdown();
            code = exitCode;
            stage = Stage::Over;
        }
        return false;
    }

    DemoSystem demo;
    std::set<std::uint32_t> fixedTimes;
    int fixedFps;
    FrameReport report;
    FrameHandover handover;
    Stage stage = Stage::Opening;
    std::int64_t first = 0;
    std::int64_t frame = 0;
    int code = ExitFailed;
};

// The run the browser steps; one at a time.
std::unique_ptr<PageRun> current;

void endRun(int code)
{
    emscripten_cancel_main_loop();
    current.reset();
    webFinished(code);
}

// A fault of ours ends the run with its message; the page stays usable for another run.
void stepRun(void*)
{
    bool goesOn = false;
    try {
        goesOn = current->step();
    } catch (const std::exception& fault) {
        platform::showMessage("Error", std::string("The player stopped on an error: ") + fault.what(),
                              platform::MessageIcon::Stop);
        current->abandon();
    }
    if (!goesOn) {
        endRun(current->result());
    }
}

// Starts a run the browser then steps; false, after the message, when there is nothing to play.
bool startRun(int argc, char** argv)
{
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    std::set<std::uint32_t> fixedTimes;
    int fixedFps = DefaultFixedFps;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--no-sound") {
            options.noSound = true;
        } else if (argument == "--frames" && i + 1 < argc) {
            fixedTimes = timesIn(argv[++i]);
        } else if (argument == "--fps" && i + 1 < argc) {
            fixedFps = std::clamp(std::atoi(argv[++i]), 1, 1000);
        }
    }
    if (::chdir(ProductionFolder) != 0 || ::access("script.txt", R_OK) != 0) {
        platform::showMessage("Error", std::string("No script.txt in ") + ProductionFolder, platform::MessageIcon::Stop);
        return false;
    }
    current = std::make_unique<PageRun>(options, std::move(fixedTimes), fixedFps);
    // Each animation frame of the browser, until the run ends; main returns at once.
    emscripten_set_main_loop_arg(stepRun, nullptr, 0, false);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (current) {
        return ExitFailed; // a run is still going
    }
    if (!startRun(argc, argv)) {
        webFinished(ExitFailed);
        return ExitFailed;
    }
    return ExitPlayed;
}
