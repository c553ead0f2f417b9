// The page's player: plays the production the page put in /production, live with the music as
// its clock, or, for tests, renders the frames of given demo times as a recording would and hands
// each one's pixels to the page.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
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
#include "platform/web/WebFrames.h"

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

int playLive(RunOptions options)
{
    DemoSystem demo(options);
    if (!demo.init()) {
        return ExitFailed;
    }
    FrameReport report(demo);
    demo.setFrameObserver(&report);
    const int result = demo.run();
    demo.setFrameObserver(nullptr);
    demo.shutdown();
    return result;
}

// Renders every frame a recording at `fps` would, up to the last wanted time, so that effects
// that carry state across frames show what the recording shows.
int renderFixedFrames(RunOptions options, const std::set<std::uint32_t>& wanted, int fps)
{
    web::setFixedClock(true);
    options.recordingTarget = "page";
    DemoSystem demo(options);
    if (!demo.init()) {
        return ExitFailed;
    }
    demo.startPlaying();
    const std::int64_t first = demo.music().isStream ? std::max<std::int32_t>(demo.production().start, 0) : 0;
    FrameHandover handover(demo, wanted);
    demo.setFrameObserver(&handover);
    for (std::int64_t frame = 0;; ++frame) {
        const std::int64_t time = recordingFrameTime(first, frame, fps);
        if (time > static_cast<std::int64_t>(*wanted.rbegin())) {
            break;
        }
        demo.music().setOfflineTime(static_cast<std::uint32_t>(time));
        demo.renderFrame();
    }
    demo.setFrameObserver(nullptr);
    demo.shutdown();
    return ExitPlayed;
}

int runPage(int argc, char** argv)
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
        return ExitFailed;
    }
    return fixedTimes.empty() ? playLive(options) : renderFixedFrames(options, fixedTimes, fixedFps);
}

// A fault of ours ends the run with its message; the page stays usable for another run.
int runPageReportingFaults(int argc, char** argv)
{
    try {
        return runPage(argc, argv);
    } catch (const std::exception& fault) {
        platform::showMessage("Error", std::string("The player stopped on an error: ") + fault.what(),
                              platform::MessageIcon::Stop);
        return ExitFailed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int result = runPageReportingFaults(argc, argv);
    webFinished(result);
    return result;
}
