// Offline capture speed on the bundled example at 1024 x 768, over its first SECONDS (default 12)
// at FPS (default 30). Run from the repository's top folder, or name the example:
//   bench_capture_throughput [EXAMPLE_FOLDER [SECONDS [FPS]]]   (default examples/glasswake)
//
// One run captures a copy of the example, cut to the span, several ways side by side: into a
// folder of PNG frames, into .mp4, .mkv and .webm, and into .mp4 at 1920 x 1080 and 3840 x 2160 (--size: the picture drawn at 1440 x 1080 and
// 2880 x 2160 between bars). Each capture runs in a child process of its own, so that its peak
// memory (RSS) is its own. Printed per capture: frames a second of wall time (loading included,
// and without it), where the time went, the processor time it used per frame (loading included)
// and how many cores that kept busy on average, peak RSS and the size of what was written. Worker
// phases add up over the threads, so they can exceed the wall time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "demo/record/Recording.h"
#include "demo/player/RunOptions.h"
#include "media/ImageFiles.h"
#include "platform/GLSurface.h"
#include "platform/VideoEncoder.h"

namespace fs = std::filesystem;

namespace {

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

RunOptions recordingOptions(const fs::path& out, int fps, std::optional<std::pair<int, int>> frameSize)
{
    RunOptions options;
    options.frameSize = frameSize;
    options.noDialog = true;
    options.windowed = true;
    options.recordingTarget = out.string();
    options.recordingFps = fps;
    return options;
}

struct Variant {
    const char* label;
    const char* target; // under the scratch folder
    std::optional<std::pair<int, int>> frameSize = std::nullopt; // --size; unset: 1024 x 768
};

std::uintmax_t bytesUnder(const fs::path& path)
{
    if (fs::is_regular_file(path)) {
        return fs::file_size(path);
    }
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        total += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return total;
}

// What the kernel counted for a child process.
struct ChildUsage {
    long peakKilobytes = 0;
    double cpuSeconds = 0; // user and system, over all its threads
};

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// Runs work (returning false on failure) in a child process, so that its peak memory is its own;
// the figures it fills come back through a pipe.
template <typename Figures, typename Work>
Figures inChild(const std::string& what, ChildUsage* childUsage, Work work)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + what);
    }
    if (child == 0) {
        ::close(ends[0]);
        // The progress bar would drown the table.
        if (std::freopen("/dev/null", "w", stderr) == nullptr) {
            ::_exit(3);
        }
        Figures figures{};
        const bool worked = work(figures);
        platform::shutdownVideo();
        const bool sent = ::write(ends[1], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        ::_exit(worked && sent ? 0 : 1);
    }
    ::close(ends[1]);
    Figures figures{};
    const bool received = ::read(ends[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    ::close(ends[0]);
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(what + " failed");
    }
    childUsage->peakKilobytes = usage.ru_maxrss;
    childUsage->cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return figures;
}

RecordingReport captureInChild(const fs::path& production, const fs::path& out, int fps, const Variant& variant,
                               ChildUsage* usage)
{
    return inChild<RecordingReport>("the capture into " + out.string(), usage, [&](RecordingReport& report) {
        fs::current_path(production);
        return recordProduction(recordingOptions(out, fps, variant.frameSize), &report) == 0;
    });
}

void printRow(const Variant& variant, const RecordingReport& r, const ChildUsage& usage, std::uintmax_t bytes)
{
    const auto perFrame = [&r](double seconds) { return 1000.0 * seconds / static_cast<double>(r.frames); };
    const double capturing = r.wallSeconds - r.loadSeconds;
    std::printf("%-22s %5lld %7.2f %7.2f | %6.2f %6.2f %6.2f | %6.2f %7.2f | %6.2f %6.2f | %6.1f %5.2f | %6.0f %9.1f\n",
                variant.label,
                static_cast<long long>(r.frames), static_cast<double>(r.frames) / r.wallSeconds,
                static_cast<double>(r.frames) / capturing, perFrame(r.renderSeconds), perFrame(r.readSeconds),
                perFrame(r.waitSeconds), perFrame(r.convertSeconds), perFrame(r.encodeSeconds), r.loadSeconds,
                r.finishSeconds, perFrame(usage.cpuSeconds), usage.cpuSeconds / r.wallSeconds,
                static_cast<double>(usage.peakKilobytes) / 1024.0, static_cast<double>(bytes) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path example = fs::absolute(argc > 1 ? argv[1] : "examples/glasswake");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 12;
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
        std::printf("Capture of %s, first %d s at %d fps, 1024 x 768 unless the row says\n", example.string().c_str(), seconds, fps);
        std::printf("%-22s %5s %7s %7s | %6s %6s %6s | %6s %7s | %6s %6s | %6s %5s | %6s %9s\n", "", "", "frames/s", "",
                    "ms per", "frame", "(GL)", "worker", "ms", "s", "", "CPU ms", "cores", "peak", "output");
        std::printf("%-22s %5s %7s %7s | %6s %6s %6s | %6s %7s | %6s %6s | %6s %5s | %6s %9s\n", "capture", "frames", "all",
                    "frames", "render", "read", "wait", "flip", "encode", "load", "finish", "/frame", "busy",
                    "RSS MB", "MB");
        const Variant variants[] = {
            {"PNG (libdeflate)", "png"},
            {"mp4 (H.264 + AAC)", "capture.mp4"},
            {"mkv (FFV1 + FLAC)", "capture.mkv"},
            {"webm (VP9 + Opus)", "capture.webm"},
            {"mp4 1920 x 1080", "capture-1080p.mp4", std::pair{1920, 1080}},
            {"mp4 3840 x 2160", "capture-2160p.mp4", std::pair{3840, 2160}},
        };
        for (const Variant& variant : variants) {
            const fs::path out = scratch.root / variant.target;
            ChildUsage usage;
            const RecordingReport report = captureInChild(scratch.root / "glasswake", out, fps, variant, &usage);
            printRow(variant, report, usage, bytesUnder(out));
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_capture_throughput: %s\n", failure.what());
        platform::shutdownVideo();
        return 1;
    }
    platform::shutdownVideo();
    return 0;
}
