/*
 * Captures a production offline into either a folder of PNG frames with frames.txt and audio.wav,
 * or one video file built through the platform encoder. captureProduction builds the output from
 * the target path, starts a windowed demo and hands both to a CaptureSession. The session reads
 * the whole sound first, renders each frame at a fixed offline clock, and reads pixels back from
 * GL after each draw. Read frames go through a FramePipeline, which calls prepareFrame on workers
 * in any order and writeFrame in index order. On failure the output is abandoned; after a stop
 * signal it is finished with the frames handed over so far.
 */
#include "demo/Capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "demo/DemoSystem.h"
#include "demo/FramePipeline.h"
#include "demo/PixelReader.h"
#include "demo/Timeline.h"
#include "media/GLWindow.h"
#include "media/ImageFiles.h"
#include "media/MusicPlayer.h"
#include "platform/StopSignals.h"
#include "platform/VideoEncoder.h"

namespace {

// run and captureProduction return 0 only for a complete capture, and 1 for any failure and also
// when a stop signal cut the capture short.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
// The contact sheet holds at most 4 × 4 = 16 tiles, each a frame passed through shrink with a
// factor of 4.
constexpr int SheetColumns = 4;
constexpr int SheetRows = 4;
constexpr int ThumbnailFactor = 4;
// Two cores: one renders, the workers share the rest and the time the renderer waits.
constexpr int WorkerThreads = 2;
// Frames in flight at most: read, queued or being encoded.
constexpr int FrameSlots = 4;

using Clock = std::chrono::steady_clock;

// Seconds as a double, the unit of every timing figure in the report.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Works like mkdir -p, trying each prefix that ends before a '/', then the whole path: "a/b/c"
// tries "a", "a/b", "a/b/c". A slash at index 0 is skipped, so "/" itself is never made. EEXIST is
// accepted at every step, and mkdir also gives it when the last name is a plain file, so the final
// stat is what rejects that case.
bool makeDirectories(const std::string& path, std::string* error)
{
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
                *error = "cannot create " + partial + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    return true;
}

// Folder part of a path: "out.mp4" gives ".", "/out.mp4" gives "/", and "x/y/out.mp4" gives "x/y".
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Strips the last extension only when the dot lies in the final name and is not its first
// character: "dir/clip.mp4" gives "dir/clip", while "dir/.hidden" and "a.b/clip" stay as they are.
std::string withoutExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(0, dot) : path;
}

// Six digits with zero padding, e.g. index 42 gives frame_000042.png, matching the %06d pattern in
// the printed ffmpeg command; larger indices simply grow wider.
std::string frameFileName(std::int64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return name;
}

// Single quotes for a POSIX shell, so the printed command works for any folder name.
std::string shellQuoted(const std::string& text)
{
    // Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's turns into
    // 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The first `frames` stereo frames of the capture's sound.
std::vector<std::int16_t> leadingFrames(const std::vector<std::int16_t>& samples, std::size_t frames)
{
    // Samples are interleaved stereo, two per frame, so frames * 2 is clamped to what exists: 10
    // frames asked of a 12-sample vector give all 12.
    return {samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::min(frames * 2, samples.size()))};
}

// Sound frames that belong to the first `frames` pictures: the same span audio.wav holds.
std::size_t soundFramesFor(std::int64_t frames, std::int32_t rate, int fps)
{
    // Truncating division on the cumulative count: at 44100 Hz and 60 fps, 1 picture gives 735
    // sound frames and 2 give 1470. Because each boundary depends only on the picture count,
    // consecutive spans meet with no gap or overlap.
    return static_cast<std::size_t>(frames * rate / fps);
}

// first is the millisecond time of frame 0, count the number of frames, fps the picture rate and
// rate the sound rate in Hz; rate is set only once readSound has run.
struct CaptureSpan {
    std::int64_t first = 0;
    std::int64_t count = 0;
    int fps = 0;
    std::int32_t rate = 0;
};

// Where the frames and the sound end up.
class CaptureOutput {
public:
    // start is called once, then prepareFrame and writeFrame for each frame, and finally finish
    // or, on failure, abandon.
    virtual ~CaptureOutput() = default;
    // sound: the whole capture's, from its first frame; it outlives the output's use of it.
    virtual bool start(int width, int height, const CaptureSpan& span, const std::vector<std::int16_t>& sound,
                       std::string* error) = 0;
    // On any worker, several at once.
    virtual bool prepareFrame(std::int64_t index, const RgbImage& image, std::string* error) = 0;
    // In order, one at a time.
    virtual bool writeFrame(std::int64_t index, const RgbImage& image, std::string* error) = 0;
    // Completes the output with the first `frames` frames and their sound.
    virtual bool finish(std::int64_t frames, const std::vector<std::int16_t>& sound) = 0;
    // Drops what an unfinished output left behind.
    virtual void abandon() {}
    // sheetPath is where writeSheet puts the contact sheet, name appears in the stop message, and
    // describeDone prints the success summary.
    virtual std::string sheetPath() const = 0;
    virtual std::string name() const = 0;
    virtual void describeDone(std::int64_t frames) const = 0;
};

// All the work happens in prepareFrame, with each PNG written on whichever worker gets it, so
// writeFrame has nothing left to do; finish adds the frame list and the trimmed sound.
class FolderOutput : public CaptureOutput {
public:
    explicit FolderOutput(std::string folder) : folder(std::move(folder)) {}

    bool start(int, int, const CaptureSpan& captured, const std::vector<std::int16_t>&, std::string*) override
    {
        // Kept for the frame times, fps and sound rate used at finish and in the printed command.
        span = captured;
        return true;
    }
    bool prepareFrame(std::int64_t index, const RgbImage& image, std::string* error) override
    {
        // Each frame gets its own file, so workers writing at the same time never share one.
        return writePng(folder + "/" + frameFileName(index), image, error);
    }
    bool writeFrame(std::int64_t, const RgbImage&, std::string*) override { return true; }
    bool finish(std::int64_t frames, const std::vector<std::int16_t>& sound) override
    {
        // A failed frames.txt stops audio.wav from being written.
        return writeFrameList(frames) && writeAudio(sound);
    }
    std::string sheetPath() const override { return folder + "/contact_sheet.png"; }
    std::string name() const override { return folder; }
    void describeDone(std::int64_t frames) const override
    {
        std::fprintf(stderr, "Captured %lld frames into %s; contact sheet: %s\n", static_cast<long long>(frames),
                     folder.c_str(), sheetPath().c_str());
        // A ready-to-run ffmpeg command: its %06d pattern matches frameFileName, and -shortest
        // ends the video with the shorter stream.
        std::fprintf(stderr,
                     "ffmpeg -framerate %d -i %s -i %s -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest %s\n",
                     span.fps, shellQuoted(folder + "/frame_%06d.png").c_str(),
                     shellQuoted(folder + "/audio.wav").c_str(), shellQuoted(folder + "/video.mp4").c_str());
    }

private:
    // One line per frame, "index milliseconds"; with first 0 at 30 fps, frame 2 is "2 66". Open or
    // write errors show up in the stream state checked after close.
    bool writeFrameList(std::int64_t frames) const
    {
        const std::string path = folder + "/frames.txt";
        std::ofstream list(path);
        for (std::int64_t i = 0; i < frames; ++i) {
            list << i << ' ' << captureFrameTime(span.first, i, span.fps) << '\n';
        }
        list.close();
        if (!list) {
            std::fprintf(stderr, "demoplayer: cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    }

    bool writeAudio(const std::vector<std::int16_t>& sound) const
    {
        std::string error;
        if (!writeWav(folder + "/audio.wav", sound, span.rate, &error)) {
            std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    std::string folder;
    CaptureSpan span;
};

// makeOutput builds a VideoOutput only for Mp4, Mkv or Webm, so the default case covers Mp4.
platform::VideoKind videoKindOf(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Mkv:
        return platform::VideoKind::Mkv;
    case CaptureKind::Webm:
        return platform::VideoKind::Webm;
    default:
        return platform::VideoKind::Mp4;
    }
}

// Written under a temporary name beside the target and renamed once complete, so that the
// target is never a half-written file.
class VideoOutput : public CaptureOutput {
public:
    VideoOutput(std::string target, CaptureKind kind) : target(std::move(target)), kind(kind) {}
    // An output dropped without a successful finish removes its partial file; after finish the
    // temporary name is empty, so nothing is removed.
    ~VideoOutput() override { abandon(); }

    // Claims the temporary file before anything slow happens, so a bad target fails at once.
    bool reserve(std::string* error)
    {
        // The target's folder is created first, so the open below can succeed in a folder that did
        // not yet exist.
        if (!makeDirectories(folderOf(target), error)) {
            *error = "cannot write " + target + ": " + *error;
            return false;
        }
        // Made new here (never an existing file or link), with the permissions a plain file gets.
        const std::string name = target + ".partial-" + std::to_string(::getpid());
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            *error = "cannot write " + target + ": " + std::strerror(errno);
            return false;
        }
        ::close(descriptor);
        // Recorded only once the file exists, so abandon removes only a file this output created;
        // the process id in the name keeps two captures of the same target apart.
        temporary = name;
        return true;
    }

    // Keeps a pointer to the whole sound instead of a copy, relying on the interface rule that the
    // sound outlives the output's use of it.
    bool start(int width, int height, const CaptureSpan& captured, const std::vector<std::int16_t>& wholeSound,
               std::string* error) override
    {
        span = captured;
        sound = &wholeSound;
        platform::VideoSettings settings;
        settings.kind = videoKindOf(kind);
        settings.width = width;
        settings.height = height;
        settings.fps = span.fps;
        settings.sampleRate = span.rate;
        encoder = platform::VideoEncoder::open(temporary, settings, error);
        if (!encoder) {
            *error = target + ": " + *error;
        }
        return encoder != nullptr;
    }
    bool prepareFrame(std::int64_t, const RgbImage&, std::string*) override { return true; }
    // Each picture carries the sound between its own boundary and the next, clamped to the sound
    // read: at 44100 Hz and 60 fps, frame 0 gets sound frames 0–735 and frame 1 gets 735–1470.
    // When the sound runs short, to ≤ from and the picture goes in without audio; the pointer
    // offset is from * 2 because samples are interleaved stereo.
    bool writeFrame(std::int64_t index, const RgbImage& image, std::string* error) override
    {
        const std::size_t from = soundFramesFor(index, span.rate, span.fps);
        const std::size_t to = std::min(soundFramesFor(index + 1, span.rate, span.fps), sound->size() / 2);
        const bool written = encoder->addFrame(image.pixels.data()) &&
                             (to <= from || encoder->addAudio(sound->data() + from * 2, to - from));
        if (!written) {
            *error = target + ": " + encoder->error();
        }
        return written;
    }
    // The trimmed sound is ignored because the audio already went in frame by frame.
    bool finish(std::int64_t, const std::vector<std::int16_t>&) override
    {
        if (!encoder->finish()) {
            std::fprintf(stderr, "demoplayer: %s: %s\n", target.c_str(), encoder->error().c_str());
            return false;
        }
        encoder.reset();
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            std::fprintf(stderr, "demoplayer: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
            return false;
        }
        // Cleared after the rename, so a later abandon or the destructor leaves the finished
        // target alone.
        temporary.clear();
        return true;
    }
    // May run more than once, from run and again from the destructor; the cleared name makes later
    // calls remove nothing.
    void abandon() override
    {
        encoder.reset();
        if (!temporary.empty()) {
            std::remove(temporary.c_str());
            temporary.clear();
        }
    }
    // e.g. out/clip.mp4 gives out/clip_contact_sheet.png.
    std::string sheetPath() const override { return withoutExtension(target) + "_contact_sheet.png"; }
    std::string name() const override { return target; }
    void describeDone(std::int64_t frames) const override
    {
        std::fprintf(stderr, "Captured %lld frames into %s; contact sheet: %s\n", static_cast<long long>(frames),
                     target.c_str(), sheetPath().c_str());
    }

private:
    std::string target;
    CaptureKind kind;
    std::string temporary;
    CaptureSpan span;
    std::unique_ptr<platform::VideoEncoder> encoder;
    // Handed out frame by frame as the pictures go in.
    const std::vector<std::int16_t>* sound = nullptr;
};

// Serves the demo as its frame observer (frameDrawn after each draw) and the pipeline as its sink
// (prepareFrame, writeFrame). failure holds the first error; once set, it ends the render loop and
// the handing over.
class CaptureSession : public FrameObserver, public FrameSink {
public:
    CaptureSession(DemoSystem& demo, CaptureOutput& output, int fps, CaptureOrder order, CaptureReport& report)
        : demo(demo), output(output), order(order), report(report)
    {
        span.fps = fps;
    }

    int run();
    void frameDrawn() override;
    bool prepareFrame(std::int64_t index, const RgbImage& image, std::string* error) override;
    bool writeFrame(std::int64_t index, const RgbImage& image, std::string* error) override;

private:
    void readSound();
    void handOverOldestRead();
    void chooseSheetFrames();
    void showProgress() const;
    bool writeSheet();
    int reportStopped(std::int64_t frames, int signal) const;

    DemoSystem& demo;
    CaptureOutput& output;
    CaptureOrder order;
    CaptureReport& report;
    CaptureSpan span;
    std::int64_t current = 0;
    // The index of the next frame to take from the reader, and, at the end, the number of frames
    // the output receives.
    std::int64_t handedOver = 0;
    Clock::time_point started;
    std::vector<std::int64_t> sheetFrames;
    std::vector<RgbImage> thumbnails;
    std::unique_ptr<PixelReader> reader;
    std::unique_ptr<FramePipeline> pipeline;
    std::vector<std::int16_t> sound;
    std::string failure;
};

// Starts reading back the frame just drawn, then hands over the oldest reads until no more than
// reader->lag() remain pending. The start call's time counts as reading.
void CaptureSession::frameDrawn()
{
    const Clock::time_point start = Clock::now();
    reader->start();
    report.readSeconds += secondsSince(start);
    while (failure.empty() && reader->pending() > reader->lag()) {
        handOverOldestRead();
    }
}

// acquire gives a slot for frame handedOver, and the time spent there counts as waiting; a null
// slot ends the capture. A failed take still advances handedOver, and the slot is still submitted.
void CaptureSession::handOverOldestRead()
{
    const Clock::time_point start = Clock::now();
    FramePipeline::Slot* slot = pipeline->acquire(handedOver);
    const Clock::time_point acquired = Clock::now();
    report.waitSeconds += std::chrono::duration<double>(acquired - start).count();
    if (slot == nullptr) {
        failure = "a frame could not be written";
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

// Runs on pipeline workers. Sheet frames are distinct indices, so each frame writes at most one
// thumbnail and no two workers write the same one; thumbnails was sized before the pipeline
// existed.
bool CaptureSession::prepareFrame(std::int64_t index, const RgbImage& image, std::string* error)
{
    const auto tile = std::find(sheetFrames.begin(), sheetFrames.end(), index);
    if (tile != sheetFrames.end()) {
        thumbnails[static_cast<std::size_t>(tile - sheetFrames.begin())] = shrink(image, ThumbnailFactor);
    }
    return output.prepareFrame(index, image, error);
}

bool CaptureSession::writeFrame(std::int64_t index, const RgbImage& image, std::string* error)
{
    return output.writeFrame(index, image, error);
}

// Evenly spaced over the whole capture, first and last included.
void CaptureSession::chooseSheetFrames()
{
    // Example: 100 frames give 16 tiles at k * 99 / 15, i.e. 0, 6, 13, … 99; 5 frames give tiles 0
    // to 4. captureFrameCount never returns less than 1, so tiles is at least 1, and the tiles ==
    // 1 case avoids dividing by zero.
    const std::int64_t tiles = std::min<std::int64_t>(span.count, SheetColumns * SheetRows);
    for (std::int64_t k = 0; k < tiles; ++k) {
        sheetFrames.push_back(tiles == 1 ? 0 : k * (span.count - 1) / (tiles - 1));
    }
    thumbnails.resize(sheetFrames.size());
}

void CaptureSession::showProgress() const
{
    constexpr int Width = 40;
    const std::int64_t count = span.count;
    const std::int64_t done = current + 1;
    // count is at least 1, so none of these divisions is by zero.
    const int filled = static_cast<int>(done * Width / count);
    const std::int64_t before = current * 100 / count;
    const std::int64_t now = done * 100 / count;
    // The line is redrawn on the first frame, on the last, and whenever the whole percentage
    // changes: with 1000 frames, frame index 9 is the first to print after frame 0.
    if (current != 0 && now == before && done != count) {
        return;
    }
    const double elapsed = secondsSince(started);
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    // Time left is the remaining frames divided by the measured rate, rounded to the nearest
    // second and shown as minutes:seconds.
    const long long left = rate > 0 ? static_cast<long long>(static_cast<double>(count - done) / rate + 0.5) : 0;
    std::fprintf(stderr, "\rcapturing [%s%s] %3lld%% (%lld/%lld frames) %.1f frames/s, %lld:%02lld left ",
                 std::string(filled, '#').c_str(), std::string(Width - filled, ' ').c_str(),
                 static_cast<long long>(now), static_cast<long long>(done), static_cast<long long>(count), rate,
                 left / 60, left % 60);
    if (done == count) {
        std::fputc('\n', stderr);
    }
}

// The tune from where playing started, as long as the frames last. Read before the frames:
// the pictures follow the offline clock alone, so taking the sound first changes neither.
void CaptureSession::readSound()
{
    MusicPlayer& music = *demo.music;
    music.play();
    // Where the first frame is, which is where the script's start put the tune.
    music.seek(static_cast<std::uint32_t>(span.first));
    // Falls back to 44100 Hz when the player reports no mix rate.
    span.rate = music.mixRate() > 0 ? music.mixRate() : 44100;
    const std::size_t frames = soundFramesFor(span.count, span.rate, span.fps);
    // Zero-filled first, so any part readPcm leaves unwritten stays silent.
    sound.assign(frames * 2, 0);
    music.readPcm(sound.data(), frames);
}

bool CaptureSession::writeSheet()
{
    // Only thumbnails that were made (width > 0) count, in sheet-frame order, so a capture stopped
    // early gives a shorter sheet.
    std::vector<const RgbImage*> tiles;
    for (const RgbImage& thumbnail : thumbnails) {
        if (thumbnail.width > 0) {
            tiles.push_back(&thumbnail);
        }
    }
    if (tiles.empty()) {
        // With no thumbnails there is no sheet, and that is not a failure.
        return true;
    }
    RgbImage sheet;
    sheet.width = tiles.front()->width * SheetColumns;
    // Rows round up: 7 tiles give 2 rows of 4 columns, the last row partly black. Every tile is
    // placed with the first tile's size.
    const int rows = (static_cast<int>(tiles.size()) + SheetColumns - 1) / SheetColumns;
    sheet.height = tiles.front()->height * rows;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 3, 0);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const int column = static_cast<int>(i) % SheetColumns;
        const int row = static_cast<int>(i) / SheetColumns;
        paste(sheet, *tiles[i], column * tiles[i]->width, row * tiles[i]->height);
    }
    std::string error;
    if (!writePng(output.sheetPath(), sheet, &error)) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    return true;
}

int CaptureSession::reportStopped(std::int64_t frames, int signal) const
{
    std::fprintf(stderr, "\ndemoplayer: capture stopped by signal %d; %s holds the first %lld of %lld frames\n",
                 signal, output.name().c_str(), static_cast<long long>(frames), static_cast<long long>(span.count));
    // Returns failure although the output holds a usable start of the capture, so callers can tell
    // a cut-short run from a complete one.
    return ExitFailed;
}

int CaptureSession::run()
{
    demo.startPlaying();
    // A module always starts at its beginning; a stream where the script says; either where
    // --start-at says.
    span.first = demo.music->isStream ? std::max<std::int32_t>(demo.start, 0) : 0;
    if (demo.options.startAt) {
        span.first = *demo.options.startAt;
        announceJump(demo.effects, *demo.options.startAt);
    }
    // Depends on span.first, so it must come after the start point is settled.
    span.count = captureFrameCount(span.first, demo.length, span.fps);
    // Must precede output.start, which takes the sound and needs span.rate, which readSound sets.
    readSound();
    // Sizes thumbnails before the pipeline exists and its workers can call prepareFrame.
    chooseSheetFrames();
    const int width = demo.window->width;
    const int height = demo.window->height;
    if (!output.start(width, height, span, sound, &failure)) {
        std::fprintf(stderr, "demoplayer: %s\n", failure.c_str());
        return ExitFailed;
    }
    const bool oneThread = order == CaptureOrder::OneThread;
    // The old order reads as captures did before the pipeline.
    const PixelLayout layout = oneThread ? PixelLayout::Rgb : PixelLayout::Bgra;
    reader = std::make_unique<PixelReader>(width, height, !oneThread, layout);
    // The one-thread order runs with no workers and a single slot; otherwise two workers share
    // four slots.
    pipeline = std::make_unique<FramePipeline>(*this, width, height, layout, oneThread ? 0 : WorkerThreads,
                                               oneThread ? 1 : FrameSlots);
    const platform::StopSignals stop;
    started = Clock::now();
    // Set only now, so frameDrawn never runs before reader and pipeline exist.
    demo.frameObserver = this;
    for (current = 0; current < span.count && failure.empty() && !stop.requested(); ++current) {
        // The music clock follows the capture time exactly: with first 0 at 30 fps, frames 0, 1, 2
        // sit at 0, 33, 66 ms.
        demo.music->setOfflineTime(static_cast<std::uint32_t>(captureFrameTime(span.first, current, span.fps)));
        const Clock::time_point before = Clock::now();
        const double observedBefore = report.readSeconds + report.waitSeconds;
        demo.renderFrame();
        // Reading and waiting done inside frameDrawn during renderFrame is subtracted, so render
        // time counts only drawing.
        report.renderSeconds += secondsSince(before) - (report.readSeconds + report.waitSeconds - observedBefore);
        showProgress();
    }
    demo.frameObserver = nullptr;
    // Drains the reads still pending after the last draw, so every rendered frame reaches the
    // pipeline unless something failed.
    while (failure.empty() && reader->pending() > 0) {
        handOverOldestRead();
    }
    std::string pipelineFailure;
    // An earlier failure keeps priority over the pipeline's own message.
    if (!pipeline->finish(&pipelineFailure) && failure.empty()) {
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
    const Clock::time_point finishing = Clock::now();
    // After a stop signal the drain above has run, so this count equals the frames rendered.
    const std::int64_t frames = handedOver;
    report.frames = frames;
    // The sound is trimmed to the frames handed over; the sheet is written only when finish
    // succeeds.
    const bool finished = output.finish(frames, leadingFrames(sound, soundFramesFor(frames, span.rate, span.fps))) &&
                          writeSheet();
    report.finishSeconds = secondsSince(finishing);
    if (!finished) {
        output.abandon();
        return ExitFailed;
    }
    // A stopped capture is finished and kept on disk, yet still ends with the failure code.
    if (stop.requested()) {
        return reportStopped(frames, stop.signalNumber());
    }
    output.describeDone(frames);
    return ExitDone;
}

// A target that captureKindOf calls a folder, or any existing folder even with an extension,
// becomes a FolderOutput. An unknown extension is refused, and a video target claims its temporary
// file here, before the demo loads.
std::unique_ptr<CaptureOutput> makeOutput(const std::string& target, std::string* error)
{
    const CaptureKind kind = captureKindOf(target);
    struct stat info {};
    if (kind == CaptureKind::Folder || (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        if (!makeDirectories(target, error)) {
            return nullptr;
        }
        return std::make_unique<FolderOutput>(target);
    }
    if (kind == CaptureKind::Unknown) {
        *error = "cannot capture into " + target + ": a video file ends in " + CaptureVideoExtensions;
        return nullptr;
    }
    auto video = std::make_unique<VideoOutput>(target, kind);
    if (!video->reserve(error)) {
        return nullptr;
    }
    return video;
}

} // namespace

std::int64_t captureFrameTime(std::int64_t first, std::int64_t index, int fps)
{
    // Milliseconds, truncated: first 1000, index 7 at 30 fps gives 1000 + 7000 / 30 = 1233.
    return first + index * 1000 / fps;
}

// Counts up to and including the first frame whose time exceeds length. With first 0, length 100
// and 30 fps, the times run 0, 33, 66, 100, 133: the estimate is 4, neither walk moves it, and the
// result is 5. A start past the end still gives one frame.
std::int64_t captureFrameCount(std::int64_t first, std::int32_t length, int fps)
{
    if (first > length) {
        return 1;
    }
    // The first index whose time exceeds length, found from above and walked back.
    std::int64_t index = ((length - first) * fps) / 1000 + 1;
    while (index > 0 && captureFrameTime(first, index - 1, fps) > length) {
        --index;
    }
    while (captureFrameTime(first, index, fps) <= length) {
        ++index;
    }
    return index + 1;
}

// Only the final name's extension counts, compared in lowercase: "Out/Clip.MP4" gives Mp4,
// "out.dir/clip" and ".cache" give Folder, and "clip.avi" or "clip." gives Unknown.
CaptureKind captureKindOf(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden folder, not an extension.
    if (dot == std::string::npos || dot == 0) {
        return CaptureKind::Folder;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "mp4") {
        return CaptureKind::Mp4;
    }
    if (extension == "mkv") {
        return CaptureKind::Mkv;
    }
    if (extension == "webm") {
        return CaptureKind::Webm;
    }
    return CaptureKind::Unknown;
}

int captureProduction(const RunOptions& options, CaptureOrder order, CaptureReport* report)
{
    const Clock::time_point start = Clock::now();
    CaptureReport ignored;
    // report may be null, and the figures then go to a local that is thrown away.
    CaptureReport& figures = report != nullptr ? *report : ignored;
    std::string error;
    // The output is made before the demo loads, so a bad target fails before any slow work.
    const std::unique_ptr<CaptureOutput> output = makeOutput(options.captureTarget, &error);
    if (!output) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return ExitFailed;
    }
    RunOptions captureOptions = options;
    captureOptions.noDialog = true;
    captureOptions.windowed = true;
    DemoSystem demo(captureOptions);
    if (!demo.init()) {
        return ExitFailed;
    }
    // Load time covers making the output and initialising the demo; wall time also covers the
    // capture and shutdown.
    figures.loadSeconds = secondsSince(start);
    CaptureSession session(demo, *output, options.captureFps, order, figures);
    const int result = session.run();
    demo.shutdown();
    figures.wallSeconds = secondsSince(start);
    return result;
}
