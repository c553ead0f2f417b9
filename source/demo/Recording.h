#pragma once

#include <cstdint>
#include <string>

struct RunOptions;

// Recording is the offline rendering of a whole production into frames and sound (the
// --capture option); effects' grabs of the frame buffer are ScreenCapture, another matter.

// What a recording's target becomes, by its extension: none means a folder of PNG frames.
enum class RecordingKind { Folder, Mp4, Mkv, Webm, Unknown };
RecordingKind recordingKindOf(const std::string& target);
// The extensions a video recording accepts, for messages.
inline constexpr const char* RecordingVideoExtensions = ".mp4, .mkv or .webm";

// OneThread reads each frame at once in RGB, then encodes it, all on the caller's thread: the
// plain order the benchmark measures against. Pipelined reads BGRA a frame behind and encodes
// on worker threads.
enum class RecordingOrder { Pipelined, OneThread };

// Where a recording's time went, for the benchmark. Worker phases add up across threads.
struct RecordingReport {
    std::int64_t frames = 0;
    double loadSeconds = 0;
    double renderSeconds = 0;   // drawing and swapping, on the GL thread
    double readSeconds = 0;     // starting and taking read-backs, on the GL thread
    double waitSeconds = 0;     // the GL thread waiting for a free slot
    double convertSeconds = 0;  // bottom-up as read to RGB top-down
    double encodeSeconds = 0;   // PNG or video encoding and writing
    double finishSeconds = 0;   // sound, frame list, contact sheet, closing the file
    double wallSeconds = 0;
};

// Renders the production in the current folder offline into options.recordingTarget: a folder
// (PNG frames, frames.txt, audio.wav and a contact sheet) or a video file with a contact sheet
// beside it. Returns the exit code.
int recordProduction(const RunOptions& options, RecordingOrder order = RecordingOrder::Pipelined,
                      RecordingReport* report = nullptr);
