#include "demo/Recording.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo/DemoSystem.h"
#include "demo/RecordingOutputs.h"
#include "demo/RecordingSession.h"

namespace {

constexpr int ExitFailed = 1;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

RecordingKind recordingKindOf(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden folder, not an extension.
    if (dot == std::string::npos || dot == 0) {
        return RecordingKind::Folder;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "mp4") {
        return RecordingKind::Mp4;
    }
    if (extension == "mkv") {
        return RecordingKind::Mkv;
    }
    if (extension == "webm") {
        return RecordingKind::Webm;
    }
    return RecordingKind::Unknown;
}

int recordProduction(const RunOptions& options, RecordingOrder order, RecordingReport* report)
{
    const Clock::time_point start = Clock::now();
    RecordingReport ignored;
    RecordingReport& figures = report != nullptr ? *report : ignored;
    std::string error;
    const std::unique_ptr<RecordingOutput> output = makeRecordingOutput(options.recordingTarget, &error);
    if (!output) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return ExitFailed;
    }
    RunOptions recordingOptions = options;
    recordingOptions.noDialog = true;
    recordingOptions.windowed = true;
    DemoSystem demo(recordingOptions);
    if (!demo.init()) {
        return ExitFailed;
    }
    figures.loadSeconds = secondsSince(start);
    RecordingSession session(demo, *output, options.recordingFps, order, figures);
    const int result = session.run();
    demo.shutdown();
    figures.wallSeconds = secondsSince(start);
    return result;
}
