#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/record/RecordingFrames.h"
#include "demo/record/RecordingReport.h"
#include "media/ImageFiles.h"

// What a recording's target becomes, by its extension: none means a folder of PNG frames.
enum class RecordingKind { Folder, Mp4, Mkv, Webm, Unknown };
RecordingKind recordingKindOf(const std::string& target);
// The extensions a video recording accepts, for messages.
inline constexpr const char* RecordingVideoExtensions = ".mp4, .mkv or .webm";

// Where the frames and the sound end up.
class RecordingOutput {
public:
    virtual ~RecordingOutput() = default;
    // sound: the whole capture's, from its first frame; it outlives the output's use of it.
    virtual bool start(int width, int height, const RecordingSpan& span, const std::vector<std::int16_t>& sound,
                       std::string* error) = 0;
    // On any worker, several at once.
    virtual bool prepareFrame(std::int64_t index, const RgbImage& image, std::string* error) = 0;
    // In order, one at a time.
    virtual bool writeFrame(std::int64_t index, const RgbImage& image, std::string* error) = 0;
    // Completes the output with the first `frames` frames and their sound.
    virtual bool finish(std::int64_t frames, const std::vector<std::int16_t>& sound) = 0;
    // Drops what an unfinished output left behind; an output destroyed unfinished does the same.
    virtual void abandon() = 0;
    virtual std::string sheetPath() const = 0;
    virtual std::string name() const = 0;
    virtual void describeDone(std::int64_t frames) const = 0;
};

// The output the target names: a folder of PNG frames, or a video file by its extension. Null,
// with the reason in error, when it cannot be written.
std::unique_ptr<RecordingOutput> makeRecordingOutput(const std::string& target, std::string* error);
