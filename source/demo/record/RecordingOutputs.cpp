/*
 * Implements the folder and video recording outputs and the factory that picks one by the target's
 * extension or an existing folder. The session calls start once, prepareFrame from workers in any
 * order, writeFrame in order, and finish at the end. abandon, or destruction without finishing,
 * removes what this output wrote and any folders made for it. FolderOutput writes each frame as a
 * PNG in prepareFrame, then the frame list and WAV at finish. VideoOutput feeds each frame and its
 * slice of sound to an encoder writing a reserved temporary file, which finish renames onto the
 * target.
 */
#include "demo/record/RecordingOutputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/record/RecordingFiles.h"
#include "platform/VideoEncoder.h"

namespace {

std::string frameFileName(std::int64_t index)
{
    char name[32];
    // Six zero-padded digits match the %06d pattern in the printed ffmpeg command; larger indexes
    // simply get longer names.
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(index));
    return name;
}

class FolderOutput : public RecordingOutput {
public:
    // madeFolders holds the folders makeDirectories created for this target, which abandon removes
    // if they are empty.
    FolderOutput(std::string folder, std::vector<std::string> madeFolders)
        : folder(std::move(folder)), madeFolders(std::move(madeFolders))
    {
    }
    ~FolderOutput() override
    {
        if (!finished) {
            abandon();
        }
    }

    bool start(int, int, const RecordingSpan& captured, const std::vector<std::int16_t>&, std::string*) override
    {
        // Only the span is kept: frames are written as they are prepared, and the sound arrives
        // again at finish.
        span = captured;
        return true;
    }
    bool prepareFrame(std::int64_t index, const RgbImage& image, std::string* error) override
    {
        // The index is noted before writing, so abandon also removes a partly written PNG.
        noteFrameFile(index);
        return writePng(folder + "/" + frameFileName(index), image, error);
    }
    // Nothing to do here; this output does all its per-frame work in prepareFrame.
    bool writeFrame(std::int64_t, const RgbImage&, std::string*) override { return true; }
    bool finish(std::int64_t frames, const std::vector<std::int16_t>& sound) override
    {
        std::string error;
        // Each path is noted before its write so abandon can remove a partial file; the WAV is not
        // attempted once frames.txt fails.
        finished = writeTextFile(noteWritten("frames.txt"), frameList(frames), &error) &&
                   writeWav(noteWritten("audio.wav"), sound, span.rate, &error);
        if (!finished) {
            std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        }
        return finished;
    }
    // What this capture wrote goes, and the folders it made if that leaves them empty: a
    // failed capture leaves no folder and no part of itself behind.
    void abandon() override
    {
        finished = false;
        // Every index below the highest noted is unlinked, so a frame that was never written just
        // fails to unlink.
        for (std::int64_t index = 0; index < frameFilesTouched; ++index) {
            ::unlink((folder + "/" + frameFileName(index)).c_str());
        }
        for (const std::string& path : written) {
            ::unlink(path.c_str());
        }
        written.clear();
        removeEmptyDirectories(madeFolders);
    }
    std::string sheetPath() const override { return folder + "/contact_sheet.png"; }
    std::string name() const override { return folder; }
    void describeDone(std::int64_t frames) const override
    {
        std::fprintf(stderr, "Captured %lld frames into %s; contact sheet: %s\n", static_cast<long long>(frames),
                     folder.c_str(), sheetPath().c_str());
        std::fprintf(stderr,
                     "ffmpeg -framerate %d -i %s -i %s -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest %s\n",
                     span.fps, shellQuoted(folder + "/frame_%06d.png").c_str(),
                     shellQuoted(folder + "/audio.wav").c_str(), shellQuoted(folder + "/video.mp4").c_str());
    }

private:
    // Workers write frames a few apart, in any order: every index below the highest one begun.
    void noteFrameFile(std::int64_t index)
    {
        std::int64_t known = frameFilesTouched.load();
        // On failure compare_exchange_weak reloads known, so the loop raises the count to index +
        // 1 unless another worker has already set it higher. Workers noting 5 and then 3 leave 6.
        while (known < index + 1 && !frameFilesTouched.compare_exchange_weak(known, index + 1)) {
        }
    }

    std::string noteWritten(const char* name)
    {
        written.push_back(folder + "/" + name);
        return written.back();
    }

    std::string frameList(std::int64_t frames) const
    {
        std::string list;
        for (std::int64_t i = 0; i < frames; ++i) {
            // One "index time" line per frame: with first 1000 and fps 30, frame 2 is "2 1066".
            list += std::to_string(i) + ' ' + std::to_string(recordingFrameTime(span.first, i, span.fps)) + '\n';
        }
        return list;
    }

    std::string folder;
    std::vector<std::string> madeFolders;
    RecordingSpan span;
    std::atomic<std::int64_t> frameFilesTouched{0};
    std::vector<std::string> written; // besides the frames
    bool finished = false;
};

const char* kindName(RecordingKind kind)
{
    switch (kind) {
    case RecordingKind::Mkv:
        return "mkv";
    case RecordingKind::Webm:
        return "webm";
    // VideoOutput is only built for Mp4, Mkv or Webm, so the default stands for Mp4.
    default:
        return "mp4";
    }
}

platform::VideoKind videoKindOf(RecordingKind kind)
{
    switch (kind) {
    case RecordingKind::Mkv:
        return platform::VideoKind::Mkv;
    case RecordingKind::Webm:
        return platform::VideoKind::Webm;
    default:
        return platform::VideoKind::Mp4;
    }
}

// Written under a temporary name beside the target and renamed once complete, so that the
// target is never a half-written file.
class VideoOutput : public RecordingOutput {
public:
    VideoOutput(std::string target, RecordingKind kind) : target(std::move(target)), kind(kind) {}
    // Once finish has renamed the file, temporary is empty and this does nothing.
    ~VideoOutput() override { abandon(); }

    // Claims the temporary file before anything slow happens, so a bad target fails at once.
    bool reserve(std::string* error)
    {
        if (!makeDirectories(folderOf(target), error, &madeFolders)) {
            // Folders made before the failure are removed again, and the reason is prefixed with
            // the target.
            removeEmptyDirectories(madeFolders);
            *error = "cannot write " + target + ": " + *error;
            return false;
        }
        // Made new here (never an existing file or link), with the permissions a plain file gets.
        const std::string name = target + ".partial-" + std::to_string(::getpid());
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            *error = "cannot write " + target + ": " + std::strerror(errno);
            removeEmptyDirectories(madeFolders);
            return false;
        }
        ::close(descriptor);
        temporary = name;
        return true;
    }

    bool start(int width, int height, const RecordingSpan& captured, const std::vector<std::int16_t>& wholeSound,
               std::string* error) override
    {
        span = captured;
        // Only a pointer is kept, relying on the caller's sound outliving this output's use of it.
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
    bool writeFrame(std::int64_t index, const RgbImage& image, std::string* error) override
    {
        const std::size_t from = soundFramesFor(index, span.rate, span.fps);
        // At 44100 Hz and 30 fps, frame 1 gets sound frames 1470 up to 2940. Samples are stereo
        // pairs, hence the halving and doubling. The end is clamped to the sound held, and an
        // empty slice skips addAudio.
        const std::size_t to = std::min(soundFramesFor(index + 1, span.rate, span.fps), sound->size() / 2);
        const bool written = encoder->addFrame(image.pixels.data()) &&
                             (to <= from || encoder->addAudio(sound->data() + from * 2, to - from));
        if (!written) {
            *error = target + ": " + encoder->error();
        }
        return written;
    }
    bool finish(std::int64_t, const std::vector<std::int16_t>&) override
    {
        if (!encoder->finish()) {
            std::fprintf(stderr, "demoplayer: %s: %s\n", target.c_str(), encoder->error().c_str());
            return false;
        }
        // The encoder is released before the rename, so the file it wrote is closed first.
        encoder.reset();
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            std::fprintf(stderr, "demoplayer: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
            return false;
        }
        // Clearing the name keeps the destructor's abandon away from the finished target.
        temporary.clear();
        return true;
    }
    void abandon() override
    {
        encoder.reset();
        // With no reserved file, either nothing was made or the target is complete, so no folders
        // are removed.
        if (!temporary.empty()) {
            std::remove(temporary.c_str());
            temporary.clear();
            removeEmptyDirectories(madeFolders);
        }
    }
    // One per kind, so that an .mp4 and an .mkv of the same name keep theirs.
    std::string sheetPath() const override
    {
        // For example, "out/demo.mkv" gives "out/demo_mkv_contact_sheet.png".
        return withoutExtension(target) + "_" + kindName(kind) + "_contact_sheet.png";
    }
    std::string name() const override { return target; }
    void describeDone(std::int64_t frames) const override
    {
        std::fprintf(stderr, "Captured %lld frames into %s; contact sheet: %s\n", static_cast<long long>(frames),
                     target.c_str(), sheetPath().c_str());
    }

private:
    std::string target;
    RecordingKind kind;
    std::string temporary;
    std::vector<std::string> madeFolders;
    RecordingSpan span;
    std::unique_ptr<platform::VideoEncoder> encoder;
    // Handed out frame by frame as the pictures go in.
    const std::vector<std::int16_t>* sound = nullptr;
};

} // namespace

std::unique_ptr<RecordingOutput> makeRecordingOutput(const std::string& target, std::string* error)
{
    const RecordingKind kind = recordingKindOf(target);
    struct stat info {};
    // An existing folder is written into as a folder even when its name ends in a video extension.
    if (kind == RecordingKind::Folder || (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        std::vector<std::string> made;
        if (!makeDirectories(target, error, &made)) {
            // Folders made before makeDirectories failed are removed again.
            removeEmptyDirectories(made);
            return nullptr;
        }
        return std::make_unique<FolderOutput>(target, std::move(made));
    }
    if (kind == RecordingKind::Unknown) {
        *error = "cannot capture into " + target + ": a video file ends in " + RecordingVideoExtensions;
        return nullptr;
    }
    auto video = std::make_unique<VideoOutput>(target, kind);
    // Reserving here makes a bad target fail before the production loads.
    if (!video->reserve(error)) {
        return nullptr;
    }
    return video;
}

RecordingKind recordingKindOf(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    // Only the last component counts, so a dot in a parent folder such as "a.b/c" does not make an
    // extension.
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden folder, not an extension.
    if (dot == std::string::npos || dot == 0) {
        return RecordingKind::Folder;
    }
    std::string extension = name.substr(dot + 1);
    // The match ignores case: "DEMO.MP4" is Mp4.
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
