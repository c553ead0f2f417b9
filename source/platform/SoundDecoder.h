#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

struct SoundFormat {
    int rate = 0;
    int channels = 0;
};

// Turns a tune held in memory into interleaved 16-bit PCM. The bytes stay the
// caller's and must outlive the decoder. Not thread-safe: the owner serialises calls.
class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;

    virtual SoundFormat format() const = 0;
    // Returns fewer frames than asked only once the tune has ended.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // A frame past the end leaves the decoder at its end.
    virtual void seek(std::uint64_t frame) = 0;
};

using SoundBytes = std::span<const unsigned char>;

// Each returns null and says why in `error` when the bytes are not of its kind.
// A looping module starts again where its own song structure says, forever.
std::unique_ptr<SoundDecoder> openModuleDecoder(SoundBytes bytes, int rate, bool loop,
                                                std::string& error);
std::unique_ptr<SoundDecoder> openMp3Decoder(SoundBytes bytes, std::string& error);
std::unique_ptr<SoundDecoder> openVorbisDecoder(SoundBytes bytes, std::string& error);

// Resamples and maps channels so that `decoder` comes out in `target`.
std::unique_ptr<SoundDecoder> convertSound(std::unique_ptr<SoundDecoder> decoder,
                                           SoundFormat target, std::string& error);

// An Ogg Vorbis or MP3 stream, delivered as stereo at `rate`.
std::unique_ptr<SoundDecoder> openStreamDecoder(SoundBytes bytes, int rate, std::string& error);

} // namespace platform
