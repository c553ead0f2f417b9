#pragma once

#include <cstdint>
#include <string>

struct RunOptions;

// Gets each finished frame before the buffers are swapped.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void frameDrawn() = 0;
};

// Frame i of a capture at fps frames a second shows demo time first + floor(i * 1000 / fps).
std::int64_t captureFrameTime(std::int64_t first, std::int64_t index, int fps);
// How many frames a capture holds: up to and including the first whose time exceeds length.
std::int64_t captureFrameCount(std::int64_t first, std::int32_t length, int fps);

// What a capture target becomes, by its extension: none means a folder of PNG frames.
enum class CaptureKind { Folder, Mp4, Mkv, Webm, Unknown };
CaptureKind captureKindOf(const std::string& target);
// The extensions a video capture accepts, for messages.
inline constexpr const char* CaptureVideoExtensions = ".mp4, .mkv or .webm";

// OneThread is the order captures had before: read each frame at once in RGB, then encode it,
// all on the caller's thread. Pipelined reads BGRA a frame behind and encodes on worker threads.
enum class CaptureOrder { Pipelined, OneThread };

// Where a capture's time went, for the benchmark. Worker phases add up across threads.
struct CaptureReport {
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

// Renders the production in the current folder offline into options.captureTarget: a folder
// (PNG frames, frames.txt, audio.wav and a contact sheet) or a video file with a contact sheet
// beside it. Returns the exit code.
int captureProduction(const RunOptions& options, CaptureOrder order = CaptureOrder::Pipelined,
                      CaptureReport* report = nullptr);
