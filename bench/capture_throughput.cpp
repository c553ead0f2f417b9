// Offline capture speed on the bundled example at 1024 x 768, over its first SECONDS (default 20)
// at FPS (default 30). Run from the repository's top folder, or name the example:
//   bench_capture_throughput [EXAMPLE_FOLDER [SECONDS [FPS]]]   (default examples/glasswake)
//
// Two passes over a copy of the example whose length is cut to the span:
// 1. The real capture (captureProduction): frames a second of wall time, loading and the
//    audio, frame list and contact sheet included.
// 2. The same frames through DemoSystem::renderFrame with an observer that does what the
//    capture does per frame (glReadPixels, then PNG encoding), each phase timed on its own.
//    llvmpipe draws lazily, so the GL share is renderFrame (drawing and swap) plus the
//    read-back that waits for the drawing; what is left of the wall time is outside GL.
#include <GL/gl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/Capture.h"
#include "demo/DemoSystem.h"
#include "demo/ImageFiles.h"
#include "demo/RunOptions.h"
#include "platform/GLSurface.h"
#include "shell/GLWindow.h"
#include "shell/MusicPlayer.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A folder under the temp directory, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "capture-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder: " + std::string(std::strerror(errno)));
        }
        root = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path root;
};

// The example with its length cut to the first `milliseconds`.
void copyShortenedExample(const fs::path& example, const fs::path& to, int milliseconds)
{
    if (!fs::is_regular_file(example / "script.txt")) {
        throw std::runtime_error("no script.txt in " + example.string() + "; run from the repository's top folder");
    }
    fs::copy(example, to, fs::copy_options::recursive);
    const fs::path script = to / "script.txt";
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    const std::regex length(R"(length\s*=\s*[0-9]+)");
    const std::string shortened = std::regex_replace(text.str(), length, "length = " + std::to_string(milliseconds),
                                                     std::regex_constants::format_first_only);
    if (shortened == text.str()) {
        throw std::runtime_error("no length in " + script.string());
    }
    std::ofstream(script) << shortened;
}

RunOptions captureOptions(const fs::path& out, int fps)
{
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    options.captureTarget = out.string();
    options.captureFps = fps;
    return options;
}

// Per frame: read the back buffer and encode it, as the capture does, timing each.
class TimedFrames : public FrameObserver {
public:
    TimedFrames(DemoSystem& demo, fs::path out) : demo(demo), out(std::move(out))
    {
        bottomUp.resize(static_cast<std::size_t>(demo.window->width) * demo.window->height * 3);
        image.width = demo.window->width;
        image.height = demo.window->height;
        image.pixels.resize(bottomUp.size());
    }

    void frameDrawn() override
    {
        const Clock::time_point start = Clock::now();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
        const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(image.pixels.data() + stride * static_cast<std::size_t>(y),
                        bottomUp.data() + stride * static_cast<std::size_t>(image.height - 1 - y), stride);
        }
        const Clock::time_point read = Clock::now();
        std::string error;
        if (!writePng((out / ("frame_" + std::to_string(index) + ".png")).string(), image, &error)) {
            throw std::runtime_error(error);
        }
        readSeconds += std::chrono::duration<double>(read - start).count();
        encodeSeconds += secondsSince(read);
    }

    DemoSystem& demo;
    fs::path out;
    std::vector<std::uint8_t> bottomUp;
    RgbImage image;
    std::int64_t index = 0;
    double readSeconds = 0;
    double encodeSeconds = 0;
};

void realCapture(const fs::path& production, const fs::path& out, int fps)
{
    const fs::path previous = fs::current_path();
    fs::current_path(production);
    const Clock::time_point start = Clock::now();
    const int result = captureProduction(captureOptions(out, fps));
    const double wall = secondsSince(start);
    fs::current_path(previous);
    if (result != 0) {
        throw std::runtime_error("the capture failed");
    }
    std::int64_t frames = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        frames += entry.path().filename().string().rfind("frame_", 0) == 0 ? 1 : 0;
    }
    std::printf("1. captureProduction: %lld frames in %.2f s of wall time = %.2f frames/s "
                "(loading, audio and contact sheet included)\n",
                static_cast<long long>(frames), wall, static_cast<double>(frames) / wall);
}

void phasedCapture(const fs::path& production, const fs::path& out, int fps)
{
    const fs::path previous = fs::current_path();
    fs::current_path(production);
    fs::create_directories(out);
    DemoSystem demo(captureOptions(out, fps));
    if (!demo.init()) {
        throw std::runtime_error("the example did not load");
    }
    demo.startPlaying();
    const std::int64_t count = captureFrameCount(0, demo.length, fps);
    TimedFrames timed(demo, out);
    demo.frameObserver = &timed;
    double renderSeconds = 0;
    const Clock::time_point start = Clock::now();
    for (timed.index = 0; timed.index < count; ++timed.index) {
        demo.music->setOfflineTime(static_cast<std::uint32_t>(captureFrameTime(0, timed.index, fps)));
        const Clock::time_point before = Clock::now();
        const double observedBefore = timed.readSeconds + timed.encodeSeconds;
        demo.renderFrame();
        renderSeconds += secondsSince(before) - (timed.readSeconds + timed.encodeSeconds - observedBefore);
    }
    const double wall = secondsSince(start);
    demo.frameObserver = nullptr;
    demo.shutdown();
    fs::current_path(previous);

    const double gl = renderSeconds + timed.readSeconds;
    const auto perFrame = [count](double seconds) { return 1000.0 * seconds / static_cast<double>(count); };
    std::printf("2. frame loop only: %lld frames in %.2f s = %.2f frames/s\n", static_cast<long long>(count), wall,
                static_cast<double>(count) / wall);
    std::printf("   renderFrame (drawing, swap)   %8.2f s  %6.2f ms/frame\n", renderSeconds, perFrame(renderSeconds));
    std::printf("   glReadPixels + row flip       %8.2f s  %6.2f ms/frame\n", timed.readSeconds,
                perFrame(timed.readSeconds));
    std::printf("   PNG encoding and writing      %8.2f s  %6.2f ms/frame\n", timed.encodeSeconds,
                perFrame(timed.encodeSeconds));
    std::printf("   inside GL (render + read):  %5.1f %% of wall time; outside GL: %5.1f %%\n", 100.0 * gl / wall,
                100.0 * (wall - gl) / wall);
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path example = fs::absolute(argc > 1 ? argv[1] : "examples/glasswake");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const int fps = argc > 3 ? std::atoi(argv[3]) : 30;
    if (seconds < 1 || fps < 1 || fps > 1000) {
        std::fprintf(stderr, "usage: bench_capture_throughput [EXAMPLE_FOLDER [SECONDS >= 1 [FPS 1..1000]]]\n");
        return 2;
    }
    // No display here or anywhere this runs: the window stays offscreen.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    try {
        const ScratchFolder scratch;
        copyShortenedExample(example, scratch.root / "glasswake", seconds * 1000);
        std::printf("Capture of %s, first %d s at %d fps, 1024 x 768\n", example.string().c_str(), seconds, fps);
        realCapture(scratch.root / "glasswake", scratch.root / "real", fps);
        phasedCapture(scratch.root / "glasswake", scratch.root / "phased", fps);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_capture_throughput: %s\n", failure.what());
        platform::shutdownVideo();
        return 1;
    }
    platform::shutdownVideo();
    return 0;
}
