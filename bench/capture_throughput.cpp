// Offline capture speed on the bundled example at 1024 x 768, over its first SECONDS (default 20)
// at FPS (default 30). Run from the repository's top folder, or name the example:
//   bench_capture_throughput [EXAMPLE_FOLDER [SECONDS [FPS]]]   (default examples/glasswake)
//
// One run captures a copy of the example, cut to the span, several ways side by side: into a
// folder of PNG frames in the plain one-thread order (read each frame, then encode it) and
// pipelined (read a frame behind, encode on worker threads), and into .mp4, .mkv and .webm,
// pipelined. Each capture runs in a child process of its own, so that its peak memory (RSS)
// is its own. Printed per capture: frames a second of wall time (loading included, and
// without it), where the time went, the processor time it used per frame (loading included) and
// how many cores that kept busy on average, peak RSS and the size of what was written. Worker
// phases add up over the threads, so they can exceed the wall time.
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "demo/Recording.h"
#include "demo/RunOptions.h"
#include "platform/GLSurface.h"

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

RunOptions recordingOptions(const fs::path& out, int fps)
{
    RunOptions options;
    options.noDialog = true;
    options.windowed = true;
    options.recordingTarget = out.string();
    options.recordingFps = fps;
    return options;
}

struct Variant {
    const char* label;
    const char* target; // under the scratch folder
    RecordingOrder order;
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

// Runs one capture in a child process; its figures come back through a pipe.
// What the kernel counted for the capture's process.
struct ChildUsage {
    long peakKilobytes = 0;
    double cpuSeconds = 0; // user and system, over all its threads
};

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

RecordingReport captureInChild(const fs::path& production, const fs::path& out, int fps, RecordingOrder order,
                             ChildUsage* childUsage)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot start a capture");
    }
    if (child == 0) {
        ::close(ends[0]);
        fs::current_path(production);
        // The progress bar would drown the table.
        if (std::freopen("/dev/null", "w", stderr) == nullptr) {
            ::_exit(3);
        }
        RecordingReport report;
        const int result = recordProduction(recordingOptions(out, fps), order, &report);
        platform::shutdownVideo();
        const bool sent = ::write(ends[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        ::_exit(result == 0 && sent ? 0 : 1);
    }
    ::close(ends[1]);
    RecordingReport report;
    const bool received = ::read(ends[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(ends[0]);
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the capture into " + out.string() + " failed");
    }
    childUsage->peakKilobytes = usage.ru_maxrss;
    childUsage->cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return report;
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
        std::printf("%-22s %5s %7s %7s | %6s %6s %6s | %6s %7s | %6s %6s | %6s %5s | %6s %9s\n", "", "", "frames/s", "",
                    "ms per", "frame", "(GL)", "worker", "ms", "s", "", "CPU ms", "cores", "peak", "output");
        std::printf("%-22s %5s %7s %7s | %6s %6s %6s | %6s %7s | %6s %6s | %6s %5s | %6s %9s\n", "capture", "frames", "all",
                    "frames", "render", "read", "wait", "flip", "encode", "load", "finish", "/frame", "busy",
                    "RSS MB", "MB");
        const Variant variants[] = {
            {"PNG, one thread (old)", "png-one-thread", RecordingOrder::OneThread},
            {"PNG, pipelined", "png-pipelined", RecordingOrder::Pipelined},
            {"mp4 (H.264 + AAC)", "capture.mp4", RecordingOrder::Pipelined},
            {"mkv (FFV1 + FLAC)", "capture.mkv", RecordingOrder::Pipelined},
            {"webm (VP9 + Opus)", "capture.webm", RecordingOrder::Pipelined},
        };
        for (const Variant& variant : variants) {
            const fs::path out = scratch.root / variant.target;
            ChildUsage usage;
            const RecordingReport report = captureInChild(scratch.root / "glasswake", out, fps, variant.order, &usage);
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
