// What a capture's size and supersampling cost, before any encoding: the example played on the
// offline clock for SECONDS (default 3) at 30 frames a second from START_MS (default 0), at
// several --size and --supersample settings, one after another in this process.
//   bench_capture_size [EXAMPLE_FOLDER [SECONDS [START_MS]]]   (default examples/glasswake)
//
// Printed per setting: the size drawn, milliseconds a frame to draw it (the GL finished),
// to read it back, and to place it in the frame (reduced by block means when supersampled, on
// one thread; a capture does this on its workers), and the frames a second of the three.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "demo/player/DemoSystem.h"
#include "demo/record/FramePipeline.h"
#include "render/PixelReader.h"
#include "media/MusicPlayer.h"
#include "platform/GLSurface.h"
#include "render/Renderer.h"

namespace fs = std::filesystem;

namespace {

constexpr int Fps = 30;

struct Setting {
    const char* label;
    std::optional<std::pair<int, int>> size;
    int supersample;
};

// Takes the frames and drops them: only placing them is measured.
class DroppingSink : public FrameSink {
public:
    bool prepareFrame(std::int64_t, const RgbImage&, std::string*) override { return true; }
    bool writeFrame(std::int64_t, const RgbImage&, std::string*) override { return true; }
};

struct Figures {
    int frames = 0;
    double draw = 0;
    double read = 0;
    double place = 0;
};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Figures play(const Setting& setting, int seconds, int startAt)
{
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    options.noSound = true;
    // Drawn as a capture draws, on a hidden window; nothing is written there.
    options.recordingTarget = "unused";
    options.frameSize = setting.size;
    options.supersample = setting.supersample;
    DemoSystem demo(options);
    if (!demo.init()) {
        throw std::runtime_error(std::string("the example did not load at ") + setting.label);
    }
    demo.startPlaying();
    const WindowSize drawn = demo.windowSize();
    PixelReader reader(drawn.width, drawn.height, false);
    DroppingSink sink;
    FramePipeline pipeline(sink, drawn.width, drawn.height, 0, 1);
    if (!demo.frameLayout().isPlain()) {
        pipeline.placeInto(demo.frameLayout());
    }
    Figures figures;
    for (int frame = 0; frame < seconds * Fps; ++frame) {
        demo.music().setOfflineTime(static_cast<std::uint32_t>(startAt + frame * 1000 / Fps));
        auto start = std::chrono::steady_clock::now();
        demo.renderFrame();
        render::current().finish();
        figures.draw += since(start);
        start = std::chrono::steady_clock::now();
        FramePipeline::Slot* slot = pipeline.acquire(frame);
        reader.start();
        reader.take(slot->raw);
        figures.read += since(start);
        pipeline.submit(slot);
        ++figures.frames;
    }
    std::string failure;
    pipeline.finish(&failure);
    figures.place = pipeline.times().convert;
    demo.shutdown();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path example = fs::absolute(argc > 1 ? argv[1] : "examples/glasswake");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int startAt = argc > 3 ? std::atoi(argv[3]) : 0;
    if (seconds < 1 || startAt < 0 || !fs::is_regular_file(example / "script.txt")) {
        std::fprintf(stderr, "usage: bench_capture_size [EXAMPLE_FOLDER [SECONDS >= 1 [START_MS]]]\n"
                             "(run from the repository's top folder for the default example)\n");
        return 2;
    }
    // No display here or anywhere this runs: the window stays offscreen.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    fs::current_path(example);
    std::printf("%s, %d s at %d fps from %d ms, without encoding\n", example.string().c_str(), seconds, Fps, startAt);
    std::printf("%-26s %11s | %7s %7s %7s | %8s\n", "", "drawn", "ms per", "frame", "", "");
    std::printf("%-26s %11s | %7s %7s %7s | %8s\n", "setting", "pixels", "draw", "read", "place", "frames/s");
    const Setting settings[] = {
        {"1024x768", std::nullopt, 1},
        {"1024x768 --supersample 2", std::nullopt, 2},
        {"1080p", std::make_pair(1920, 1080), 1},
        {"1080p --supersample 2", std::make_pair(1920, 1080), 2},
        {"1080p --supersample 3", std::make_pair(1920, 1080), 3},
        {"1080p --supersample 4", std::make_pair(1920, 1080), 4},
        {"2160p", std::make_pair(3840, 2160), 1},
    };
    try {
        for (const Setting& setting : settings) {
            const Figures f = play(setting, seconds, startAt);
            const auto perFrame = [&f](double total) { return 1000.0 * total / f.frames; };
            const int side = setting.supersample;
            const int height = setting.size ? setting.size->second : 768;
            const std::string drawn = std::to_string(height * 4 / 3 * side) + "x" + std::to_string(height * side);
            std::printf("%-26s %11s | %7.1f %7.1f %7.1f | %8.2f\n", setting.label, drawn.c_str(), perFrame(f.draw),
                        perFrame(f.read), perFrame(f.place), f.frames / (f.draw + f.read + f.place));
            std::fflush(stdout);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_capture_size: %s\n", failure.what());
        platform::shutdownVideo();
        return 1;
    }
    platform::shutdownVideo();
    return 0;
}
