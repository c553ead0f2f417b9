#include "demo/record/RecordingSession.h"
#include "demo/player/ExitCodes.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/record/ContactSheet.h"
#include "demo/player/DemoSystem.h"
#include "demo/player/Timeline.h"
#include "media/GLWindow.h"
#include "media/MusicPlayer.h"
#include "platform/StopSignals.h"

namespace {

constexpr int ExitDone = 0;
constexpr int SheetColumns = 4;
constexpr int SheetRows = 4;
constexpr int ThumbnailFactor = 4;
// Two cores: one renders, the workers share the rest and the time the renderer waits.
constexpr int WorkerThreads = 2;
// Frames in flight at most: read, queued or being encoded.
constexpr int FrameSlots = 4;
// Fewer when frames drawn large would hold more than this, but two, so that one is read while
// the other is encoded.
constexpr std::size_t SlotBytes = std::size_t{1} << 30;

int slotsFor(std::size_t frameBytes)
{
    return static_cast<int>(std::clamp<std::size_t>(SlotBytes / std::max<std::size_t>(frameBytes, 1), 2, FrameSlots));
}
constexpr int DefaultMixRate = 44100;
// Said when the pipeline refuses a frame; the pipeline's own failure says why.
constexpr const char* FrameRefused = "a frame could not be written";

using Clock = std::chrono::steady_clock;

// The first `frames` stereo frames of the recording's sound.
std::vector<std::int16_t> leadingFrames(const std::vector<std::int16_t>& samples, std::size_t frames)
{
    return {samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::min(frames * 2, samples.size()))};
}

} // namespace

void RecordingSession::frameDrawn()
{
    const Clock::time_point start = Clock::now();
    reader->start();
    report.readSeconds += secondsSince(start);
    while (failure.empty() && reader->pending() > reader->lag()) {
        handOverOldestRead();
    }
}

void RecordingSession::handOverOldestRead()
{
    const Clock::time_point start = Clock::now();
    FramePipeline::Slot* slot = pipeline->acquire(handedOver);
    const Clock::time_point acquired = Clock::now();
    report.waitSeconds += std::chrono::duration<double>(acquired - start).count();
    if (slot == nullptr) {
        failure = FrameRefused;
        return;
    }
    if (!reader->take(slot->raw)) {
        failure = "cannot read frame " + std::to_string(handedOver) + " back from GL";
    }
    ++handedOver;
    report.readSeconds += secondsSince(acquired);
    // A slot taken is always submitted, so that the frames after it are not held up.
    pipeline->submit(slot);
}

bool RecordingSession::prepareFrame(std::int64_t index, const RgbImage& image, std::string* error)
{
    const auto tile = std::find(sheetFrames.begin(), sheetFrames.end(), index);
    if (tile != sheetFrames.end()) {
        thumbnails[static_cast<std::size_t>(tile - sheetFrames.begin())] = shrink(image, ThumbnailFactor);
    }
    return output.prepareFrame(index, image, error);
}

bool RecordingSession::writeFrame(std::int64_t index, const RgbImage& image, std::string* error)
{
    return output.writeFrame(index, image, error);
}

// Evenly spaced over the whole capture, first and last included.
void RecordingSession::chooseSheetFrames()
{
    const std::int64_t tiles = std::min<std::int64_t>(span.count, SheetColumns * SheetRows);
    for (std::int64_t k = 0; k < tiles; ++k) {
        sheetFrames.push_back(tiles == 1 ? 0 : k * (span.count - 1) / (tiles - 1));
    }
    thumbnails.resize(sheetFrames.size());
}

// On a terminal one line redrawn at each whole percent; in a file or a pipe, where carriage
// returns would pile up, a line of its own at the first frame, every 5% and every 10 s.
void RecordingSession::showProgress()
{
    constexpr int Width = 40;
    constexpr std::int64_t LoggedSteps = 20;
    constexpr double LoggedInterval = 10;
    const std::int64_t count = span.count;
    const std::int64_t done = current + 1;
    const double elapsed = secondsSince(started);
    if (progressOnTerminal) {
        if (current != 0 && done * 100 / count == current * 100 / count && done != count) {
            return;
        }
    } else {
        const std::int64_t step = done * LoggedSteps / count;
        if (current != 0 && step == lastLoggedStep && elapsed - lastLoggedAt < LoggedInterval && done != count) {
            return;
        }
        lastLoggedStep = step;
        lastLoggedAt = elapsed;
    }
    const int filled = static_cast<int>(done * Width / count);
    const std::int64_t percent = done * 100 / count;
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    const long long left = rate > 0 ? static_cast<long long>(static_cast<double>(count - done) / rate + 0.5) : 0;
    std::fprintf(stderr, "%scapturing [%s%s] %3lld%% (%lld/%lld frames) %.1f frames/s, %lld:%02lld left%s",
                 progressOnTerminal ? "\r" : "", std::string(filled, '#').c_str(),
                 std::string(Width - filled, ' ').c_str(), static_cast<long long>(percent),
                 static_cast<long long>(done), static_cast<long long>(count), rate, left / 60, left % 60,
                 progressOnTerminal ? " " : "\n");
    if (progressOnTerminal && done == count) {
        std::fputc('\n', stderr);
    }
}

// The tune from where playing started, as long as the frames last. Read before the frames:
// the pictures follow the offline clock alone, so taking the sound first changes neither.
void RecordingSession::readSound()
{
    MusicPlayer& music = demo.music();
    music.play();
    // Where the first frame is, which is where the script's start put the tune.
    music.seek(static_cast<std::uint32_t>(span.first));
    span.rate = music.mixRate() > 0 ? music.mixRate() : DefaultMixRate;
    const std::size_t frames = soundFramesFor(span.count, span.rate, span.fps);
    sound.assign(frames * 2, 0);
    music.readPcm(sound.data(), frames);
}

bool RecordingSession::writeSheet()
{
    std::vector<SheetTile> tiles;
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
        if (thumbnails[i].width > 0) {
            tiles.push_back({&thumbnails[i], recordingFrameTime(span.first, sheetFrames[i], span.fps)});
        }
    }
    if (tiles.empty()) {
        return true;
    }
    std::string error;
    if (!writePng(output.sheetPath(), drawContactSheet(tiles, SheetColumns), &error)) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    sheetWritten = true;
    return true;
}

// The sheet first: a sheet that cannot be written fails the capture before the output is
// complete, and an output that fails takes this capture's sheet with it.
bool RecordingSession::finishOutput(std::int64_t frames)
{
    if (writeSheet() && output.finish(frames, leadingFrames(sound, soundFramesFor(frames, span.rate, span.fps)))) {
        return true;
    }
    if (sheetWritten) {
        std::remove(output.sheetPath().c_str());
    }
    return false;
}

int RecordingSession::reportStopped(std::int64_t frames, int signal) const
{
    std::fprintf(stderr, "\ndemoplayer: capture stopped by signal %d; %s holds the first %lld of %lld frames\n",
                 signal, output.name().c_str(), static_cast<long long>(frames), static_cast<long long>(span.count));
    return ExitFailed;
}

// A video file cannot hold no frames (an empty Matroska file is not one a player opens), so a
// recording without frames leaves none; a folder's frame list and sound can be empty.
bool RecordingSession::leavesNoFile(std::int64_t frames) const
{
    return frames == 0 && recordingKindOf(output.name()) != RecordingKind::Folder;
}

int RecordingSession::reportNoFile(const std::string& why, int exitCode) const
{
    output.abandon();
    std::fprintf(stderr, "demoplayer: %s; %s is not written, since a video needs a frame\n", why.c_str(),
                 output.name().c_str());
    return exitCode;
}

int RecordingSession::runStoppedLoad(int signal)
{
    if (leavesNoFile(0)) {
        return reportNoFile("capture stopped by signal " + std::to_string(signal) + " while loading", ExitFailed);
    }
    span.rate = DefaultMixRate;
    const FrameLayout& frame = demo.frameLayout();
    const bool written = output.start(frame.frameWidth, frame.frameHeight, span, sound, &failure) &&
                         output.finish(0, sound);
    if (!written) {
        if (!failure.empty()) {
            std::fprintf(stderr, "demoplayer: %s\n", failure.c_str());
        }
        output.abandon();
        return ExitFailed;
    }
    std::fprintf(stderr, "demoplayer: capture stopped by signal %d while loading; %s holds no frames\n", signal,
                 output.name().c_str());
    return ExitFailed;
}

int RecordingSession::run()
{
    demo.startPlaying();
    // A module always starts at its beginning; a stream where the script says; either where
    // --start-at says.
    const Production& production = demo.production();
    span.first = demo.music().isStream ? std::max<std::int32_t>(production.start, 0) : 0;
    if (const auto startAt = demo.runOptions().startAt) {
        span.first = *startAt;
        announceJump(production.effects, *startAt);
    }
    // A length of zero or below plays no frames, in a recording as live.
    span.count = production.length > 0 ? recordingFrameCount(span.first, production.length, span.fps) : 0;
    readSound();
    chooseSheetFrames();
    const FrameLayout& frame = demo.frameLayout();
    if (!output.start(frame.frameWidth, frame.frameHeight, span, sound, &failure)) {
        std::fprintf(stderr, "demoplayer: %s\n", failure.c_str());
        return ExitFailed;
    }
    // Read as drawn, a frame behind; turned and placed in the frame on the workers.
    const int width = demo.windowSize().width;
    const int height = demo.windowSize().height;
    reader = std::make_unique<PixelReader>(width, height, true);
    pipeline = std::make_unique<FramePipeline>(*this, width, height, WorkerThreads,
                                               slotsFor(reader->frameBytes()));
    if (!frame.isPlain()) {
        pipeline->placeInto(frame);
    }
    const platform::StopSignals stop;
    started = Clock::now();
    progressOnTerminal = ::isatty(STDERR_FILENO) != 0;
    demo.setFrameObserver(this);
    for (current = 0; current < span.count && failure.empty() && !stop.requested(); ++current) {
        demo.music().setOfflineTime(static_cast<std::uint32_t>(recordingFrameTime(span.first, current, span.fps)));
        const Clock::time_point before = Clock::now();
        const double observedBefore = report.readSeconds + report.waitSeconds;
        demo.renderFrame();
        report.renderSeconds += secondsSince(before) - (report.readSeconds + report.waitSeconds - observedBefore);
        showProgress();
    }
    demo.setFrameObserver(nullptr);
    while (failure.empty() && reader->pending() > 0) {
        handOverOldestRead();
    }
    std::string pipelineFailure;
    if (!pipeline->finish(&pipelineFailure) && (failure.empty() || failure == FrameRefused)) {
        failure = pipelineFailure;
    }
    report.convertSeconds = pipeline->times().convert;
    report.encodeSeconds = pipeline->times().prepare + pipeline->times().write;
    reader.reset();
    if (!failure.empty()) {
        std::fprintf(stderr, "\ndemoplayer: %s\n", failure.c_str());
        output.abandon();
        return ExitFailed;
    }
    const std::int64_t frames = handedOver;
    if (leavesNoFile(frames)) {
        return stop.requested() ? reportNoFile("capture stopped by signal " + std::to_string(stop.signalNumber()) +
                                                   " before its first frame",
                                               ExitFailed)
                                : reportNoFile("the production plays no frames", ExitDone);
    }
    const Clock::time_point finishing = Clock::now();
    report.frames = frames;
    const bool finished = finishOutput(frames);
    report.finishSeconds = secondsSince(finishing);
    if (!finished) {
        output.abandon();
        return ExitFailed;
    }
    if (stop.requested()) {
        return reportStopped(frames, stop.signalNumber());
    }
    output.describeDone(frames);
    return ExitDone;
}
