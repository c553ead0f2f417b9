#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MediaStream {
    bool present = false;
    std::string codec;        // FFmpeg's short name: h264, ffv1, vp9, aac, flac, opus, png ...
    std::string pixelFormat;  // pictures only
    int width = 0;
    int height = 0;
    int sampleRate = 0;       // sound only
    int channels = 0;
};

// A media file read back and decoded: what a player would find in it.
struct MediaContents {
    std::string container;              // the demuxer's name
    double durationSeconds = 0;
    MediaStream video;
    MediaStream audio;
    std::vector<double> frameTimes;     // presentation times in seconds, in decoding order
    std::vector<std::vector<std::uint8_t>> frames; // 8-bit RGB, top row first, when asked for
    std::vector<std::int16_t> sound;    // interleaved 16-bit stereo at the stream's own rate
};

// Opens and decodes the whole file (first picture and sound streams). False with the reason in
// *error when it cannot be read.
bool readMedia(const std::string& path, bool keepFrames, MediaContents* contents, std::string* error);

} // namespace platform
