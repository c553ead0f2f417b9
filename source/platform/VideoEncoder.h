#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// mp4: H.264 + AAC, index at the front. mkv: FFV1 (RGB kept exactly) + FLAC. webm: VP9 + Opus.
enum class VideoKind { Mp4, Mkv, Webm };

struct VideoSettings {
    VideoKind kind = VideoKind::Mp4;
    int width = 0;
    int height = 0;
    int fps = 30;
    int sampleRate = 44100; // of the PCM given to addAudio
};

// Writes pictures and sound into one video file. Frame i is shown at i / fps seconds.
class VideoEncoder {
public:
    // Null with the reason in *error when the file or an encoder cannot be opened.
    static std::unique_ptr<VideoEncoder> open(const std::string& path, const VideoSettings& settings,
                                              std::string* error);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The next picture: width x height 8-bit RGB, top row first, no row padding.
    bool addFrame(const std::uint8_t* rgb);
    // The next `frames` frames of interleaved 16-bit stereo PCM.
    bool addAudio(const std::int16_t* samples, std::size_t frames);
    // Drains the encoders and completes the file; nothing may be added afterwards.
    bool finish();
    // Why the last call returned false.
    const std::string& error() const;

private:
    struct State;
    explicit VideoEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

} // namespace platform
