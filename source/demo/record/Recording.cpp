/*
 * Runs one offline capture from the command line. It first checks --start-at against the script's
 * length, before anything is built. It then makes the output the target names, starts a DemoSystem
 * in recording mode on a copy of the options, and hands the run to a RecordingSession. If init
 * fails after a stop signal, the session's stopped-load path decides what is left behind. Load and
 * wall times go into the caller's report, or into a local one when none is given.
 */
#include "demo/record/Recording.h"
#include "demo/player/ExitCodes.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "demo/player/DemoSystem.h"
#include "demo/load/ProductionReading.h"
#include "demo/player/RunOptions.h"
#include "demo/record/RecordingOutputs.h"
#include "demo/record/RecordingSession.h"
#include "effects/EffectDescriptors.h"
#include "media/DataSource.h"
#include "platform/StopSignals.h"
#include "script/EffectTypes.h"
#include "script/ScriptError.h"
#include "script/ScriptParser.h"

namespace {


using Clock = std::chrono::steady_clock;

// The script's length, when it can be read; one that cannot is the load's to report.
std::optional<std::int32_t> scriptLength()
{
    const std::optional<DataFile> data = readDataFile(ScriptFileName, false);
    if (!data) {
        return std::nullopt;
    }
    try {
        // The file's bytes are copied into a string for the parser; a ScriptError yields no
        // length, so the check is skipped and the real load reports the fault.
        const std::string text(reinterpret_cast<const char*>(data->data()), data->size);
        return ScriptParser(effectTypes()).parse(text).settings.length;
    } catch (const ScriptError&) {
        return std::nullopt;
    }
}

// Told before anything is made or loaded, as a mistyped option is.
bool startsPastTheEnd(const RunOptions& options)
{
    const std::optional<std::int32_t> length = scriptLength();
    // Only a start strictly past the length stops the run: with a length of 4000, a start of 4000
    // plays on while 4001 prints the message. The widening lets the unsigned start compare with
    // the signed length.
    if (!options.startAt || !length || static_cast<std::int64_t>(*options.startAt) <= *length) {
        return false;
    }
    std::fprintf(stderr, "demoplayer: --start-at %u is past the end of the production, whose length is %d ms\n"
                         "Try 'demoplayer --help'.\n",
                 *options.startAt, *length);
    return true;
}

} // namespace

int recordProduction(const RunOptions& options, RecordingReport* report)
{
    const Clock::time_point start = Clock::now();
    RecordingReport ignored;
    // Later code writes through figures without testing report for null.
    RecordingReport& figures = report != nullptr ? *report : ignored;
    if (startsPastTheEnd(options)) {
        return ExitUsage;
    }
    std::string error;
    const std::unique_ptr<RecordingOutput> output =
        makeRecordingOutput(options.recordingTarget, &error);
    if (!output) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return ExitFailed;
    }
    RunOptions recordingOptions = options;
    // The caller's options stay untouched; only the copy given to the demo is forced to skip the
    // dialog and run windowed.
    recordingOptions.noDialog = true;
    recordingOptions.windowed = true;
    // From here on a signal stops the capture, whichever step it comes in.
    const platform::StopSignals stop;
    DemoSystem demo(recordingOptions, PlayerSetup::recording());
    RecordingSession session(demo, *output, options.recordingFps, figures);
    if (!demo.init()) {
        // A refused frame size counts as a usage error, like a mistyped option.
        if (demo.frameSizeRefused()) {
            return ExitUsage;
        }
        return stop.requested() ? session.runStoppedLoad(stop.signalNumber()) : ExitFailed;
    }
    // This figure covers the start check, making the output and the demo's init.
    figures.loadSeconds = secondsSince(start);
    const int result = session.run();
    demo.shutdown();
    figures.wallSeconds = secondsSince(start);
    return result;
}
