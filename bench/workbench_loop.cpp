// The demo maker's loop on the bundled example at 1024 x 768: reloads and long seeks.
// Run from the repository's top folder, or name the example:
//   bench_workbench_loop [EXAMPLE_FOLDER [ROUNDS]]   (default examples/glasswake, 5 rounds)
//
// 1. Script-only reload: script.txt rewritten (one fade's colour), then the reload the file
//    watcher would start, while frames keep coming 16 ms of demo time apart: milliseconds from
//    the request to the end of the first frame of the new timeline, the frames it took, and
//    the longest of them against the ordinary frame before the request, and the most time the
//    reload's own work (staging and the swap) took in one of them, against the same frame.
// 2. One texture rewritten (same pixels, new file): the same figures.
// 3. The model rewritten (same bytes, new file): the same figures; lib3ds reads it in a child
//    process first, as at a start.
// Control: with no reload, the longest of as many frames against the one before, as often as
//    the reloads together ran: the measure's own spread (its times are those longest frames).
// 4. Seeks of ten minutes back and of the whole demo forward: the frame after the seek against
//    an ordinary frame at the same time.
// The run is set up as --watch sets it up, with the overlay off.
// Frames run on the music's offline clock in a hidden window; every frame ends with the GL
// finishing it, so the times are the drawing's own. On a machine without a GPU, llvmpipe's raster threads
// now and then wake 4 to 6 ms late, in any frame (the control row shows it); run with
// LP_NUM_THREADS=0 to draw on this thread alone and see the reload's cost without that.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDemo.h"
#include "demo/player/DemoSystem.h"
#include "demo/live/Workbench.h"
#include "platform/IsolationHelper.h"
#include "platform/GLSurface.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "render/Renderer.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Milliseconds of one frame at `time`, drawn to the end.
double frameAt(DemoSystem& demo, std::uint32_t time)
{
    const auto start = Clock::now();
    demo.music().setOfflineTime(time);
    demo.renderFrame();
    render::current().finish();
    return millisecondsSince(start);
}

// The mean of `count` ordinary frames 16 ms apart up to `time`.
double ordinaryFrames(DemoSystem& demo, std::uint32_t time, int count)
{
    double total = 0.0;
    for (int i = count; i > 0; --i) {
        total += frameAt(demo, time - static_cast<std::uint32_t>(i) * 16);
    }
    return total / count;
}

struct Figures {
    std::vector<double> change;
    std::vector<double> ratio;
    std::vector<int> frames;
    // The most reload work one frame did, against the frame before the request.
    std::vector<double> ownShare;
};

void print(const char* label, const Figures& figures)
{
    std::vector<double> sorted = figures.change;
    std::sort(sorted.begin(), sorted.end());
    const double worstRatio = *std::max_element(figures.ratio.begin(), figures.ratio.end());
    std::printf("%-28s %8.1f ms best %8.1f ms median %8.1f ms worst; longest frame %5.2f x the frame before", label,
                sorted.front(), sorted[sorted.size() / 2], sorted.back(), worstRatio);
    if (!figures.frames.empty()) {
        const auto [fewest, mostFrames] = std::minmax_element(figures.frames.begin(), figures.frames.end());
        std::printf("; %d to %d frames", *fewest, *mostFrames);
    }
    if (!figures.ownShare.empty()) {
        std::printf("; its own work %.2f x at most", *std::max_element(figures.ownShare.begin(), figures.ownShare.end()));
    }
    std::printf("\n");
}

// From the request to the end of the new timeline's first frame, with frames drawn all along,
// and the longest of them against the ordinary one before the request.
void timeReload(DemoSystem& demo, std::uint32_t time, Figures& figures)
{
    const double before = frameAt(demo, time);
    const auto start = Clock::now();
    demo.workbench()->requestReload();
    double longest = 0.0;
    double ownWork = 0.0;
    int frames = 0;
    while (demo.workbench()->reloading()) {
        if (++frames > 1000) {
            throw std::runtime_error("the reload did not end");
        }
        longest = std::max(longest, frameAt(demo, time + static_cast<std::uint32_t>(frames) * 16));
        ownWork = std::max(ownWork, std::chrono::duration<double, std::milli>(demo.workbench()->reloadWorkInLastFrame()).count());
    }
    const double total = millisecondsSince(start);
    if (demo.workbench()->overlayState().reloadFailed()) {
        throw std::runtime_error("the reload failed");
    }
    figures.change.push_back(total);
    figures.ratio.push_back(longest / before);
    figures.frames.push_back(frames);
    figures.ownShare.push_back(ownWork / before);
}

// `file` written anew with the same bytes, as a new file (an editor's save), then the reload.
void rewriteAndReload(DemoSystem& demo, std::uint32_t time, const fs::path& file, Figures& figures)
{
    ordinaryFrames(demo, time, 10);
    const std::string bytes = readText(file);
    fs::remove(file);
    writeText(file, bytes);
    timeReload(demo, time, figures);
}

// The same measure with no reload asked for, over as many frames as the longest reload took:
// how far an ordinary frame strays from the one before it on its own.
void timeWithoutReload(DemoSystem& demo, std::uint32_t time, int frames, Figures& figures)
{
    const double before = frameAt(demo, time);
    double longest = 0.0;
    for (int frame = 1; frame <= frames; ++frame) {
        longest = std::max(longest, frameAt(demo, time + static_cast<std::uint32_t>(frame) * 16));
    }
    figures.change.push_back(longest);
    figures.ratio.push_back(longest / before);
}

} // namespace

int main(int argc, char** argv)
{
    // As the player does: decoder children come from a helper forked while this is small.
    platform::startIsolationHelper();
    const fs::path example = fs::absolute(argc > 1 ? argv[1] : "examples/glasswake");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!fs::is_regular_file(example / "script.txt")) {
        std::fprintf(stderr, "no script.txt in %s; run from the repository's top folder\n", example.c_str());
        return 1;
    }
    // Headless: the player's offscreen window.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const fs::path scratch = fs::temp_directory_path() / ("workbench-bench-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::copy(example, scratch, fs::copy_options::recursive);
    const fs::path previous = fs::current_path();
    fs::current_path(scratch);
    // Long enough for a seek of ten minutes back.
    const std::string original = readText("script.txt");
    std::string stretched = original;
    const std::string length = "length = 76800";
    if (stretched.find(length) != std::string::npos) {
        stretched.replace(stretched.find(length), length.size(), "length = 700000");
    }
    writeText("script.txt", stretched);
    int result = 0;
    try {
        // As a demo maker runs it; the files are not watched here, the requests are the bench's.
        const std::unique_ptr<DemoSystem> running = playOnOfflineClock(true);
        DemoSystem& demo = *running;
        // The frames as a plain run draws them, without the overlay --watch shows.
        demo.workbench()->toggleOverlay();
        if (demo.workbench()->overlayShown()) {
            throw std::runtime_error("the overlay did not go");
        }
        constexpr std::uint32_t at = 40000;
        const double ordinary = ordinaryFrames(demo, at, 60);
        std::printf("ordinary frame at %u ms: %.2f ms\n", at, ordinary);

        Figures scriptOnly;
        Figures oneTexture;
        Figures oneModel;
        const std::string fade = "fadeColor = ( 1, 1, 1 )";
        for (int round = 0; round < rounds; ++round) {
            ordinaryFrames(demo, at, 10);
            std::string edited = stretched;
            if (edited.find(fade) != std::string::npos && round % 2 == 0) {
                edited.replace(edited.find(fade), fade.size(), "fadeColor = ( 1, 0.9, 0.8 )");
            }
            writeText("script.txt", edited + "\n# round " + std::to_string(round) + "\n");
            timeReload(demo, at, scriptOnly);

            rewriteAndReload(demo, at, "data/graphics/nebula.jpg", oneTexture);
            rewriteAndReload(demo, at, "models/beacon.3ds", oneModel);
        }
        Figures control;
        int frames = 0;
        for (const Figures* reloads : {&scriptOnly, &oneTexture, &oneModel}) {
            frames = std::max(frames, *std::max_element(reloads->frames.begin(), reloads->frames.end()));
        }
        for (int round = 0; round < 3 * rounds; ++round) {
            ordinaryFrames(demo, at, 10);
            timeWithoutReload(demo, at, frames, control);
        }
        print("script-only reload:", scriptOnly);
        print("one texture changed:", oneTexture);
        print("one model changed:", oneModel);
        print("no reload (control):", control);

        const struct {
            const char* label;
            std::uint32_t from;
            std::uint32_t to;
        } seeks[] = {{"seek 10 minutes back:", 640000, at}, {"seek 70 s forward:", 0, 70000}};
        for (const auto& seek : seeks) {
            Figures figures;
            for (int round = 0; round < rounds; ++round) {
                const double plain = ordinaryFrames(demo, seek.to, 10);
                frameAt(demo, seek.from);
                demo.workbench()->seekTo(seek.to);
                const double after = frameAt(demo, seek.to);
                figures.change.push_back(after);
                figures.ratio.push_back(after / plain);
            }
            print(seek.label, figures);
        }
        demo.shutdown();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_workbench_loop: %s\n", error.what());
        result = 1;
    }
    fs::current_path(previous);
    fs::remove_all(scratch);
    platform::shutdownVideo();
    return result;
}
