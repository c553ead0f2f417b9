/*
 * Runs an offline recording. It makes the output for the target, forces a windowed run with no
 * dialog, initialises the demo and lets a RecordingSession drive the frames. The load and wall
 * times are written into the report around these steps. The StopSignals object lives from before
 * init to the end, so a signal that arrives during loading is handled by runStoppedLoad.
 */
#include "demo/Recording.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo/DemoSystem.h"
#include "demo/RecordingOutputs.h"
#include "demo/RecordingSession.h"
#include "platform/StopSignals.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

using Clock = std::chrono::steady_clock;

} // namespace

int recordProduction(const RunOptions& options, RecordingOrder order, RecordingReport* report)
{
    const Clock::time_point start = Clock::now();
    RecordingReport ignored;
    // With no report given, the figures are still written, into a local that is then dropped.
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
    // From here on a signal stops the capture, whichever step it comes in.
    const platform::StopSignals stop;
    DemoSystem demo(recordingOptions);
    RecordingSession session(demo, *output, options.recordingFps, order, figures);
    if (!demo.init()) {
        if (demo.frameSizeRefused()) {
            // A refused frame size gives exit code 2, a usage error, rather than 1.
            return ExitUsage;
        }
        return stop.requested() ? session.runStoppedLoad(stop.signalNumber()) : ExitFailed;
    }
    figures.loadSeconds = secondsSince(start);
    const int result = session.run();
    demo.shutdown();
    figures.wallSeconds = secondsSince(start);
    return result;
}
