/*
 * Decodes Ogg Vorbis from memory with libvorbisfile, through callbacks over a SoundMemoryReader.
 * open() rejects streams libvorbisfile cannot open and rates outside the accepted range, and
 * records the rate, channels and total length; openVorbisDecoder returns null when it fails.
 * read() asks for native-endian signed 16-bit samples and stops for good on an error, the end or a
 * link whose format differs. seek() treats a target past the known length as the end.
 */
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <string>

#include "platform/SoundDecoder.h"
#include "platform/SoundMemoryReader.h"

namespace platform {
namespace {

// ov_read is told the machine's byte order so the bytes land as native int16 samples.
constexpr int bigEndian = std::endian::native == std::endian::big ? 1 : 0;

// Converts between item counts and the reader's byte count; size 0 would divide by zero, so it
// reads nothing.
std::size_t readMemory(void* out, std::size_t size, std::size_t count, void* reader) {
    if (size == 0) {
        return 0;
    }
    return static_cast<SoundMemoryReader*>(reader)->read(out, size * count) / size;
}

// libvorbisfile wants 0 on success and -1 on failure rather than the new position.
int seekMemory(void* reader, ogg_int64_t offset, int whence) {
    return static_cast<SoundMemoryReader*>(reader)->seek(offset, whence) < 0 ? -1 : 0;
}

long tellMemory(void* reader) {
    return static_cast<long>(static_cast<SoundMemoryReader*>(reader)->tell());
}

// Turns the libvorbisfile error codes open() can meet into readable text.
std::string describe(int code) {
    switch (code) {
    case OV_ENOTVORBIS:
        return "no Vorbis data";
    case OV_EBADHEADER:
        return "bad Vorbis header";
    case OV_EVERSION:
        return "unsupported Vorbis version";
    case OV_EREAD:
        return "read error";
    default:
        return "error " + std::to_string(code);
    }
}

// Each frame of a low rate becomes many at the mix rate: a tiny file claiming 1 Hz would decode
// to hours of sound. No recording uses rates outside telephone to studio ones.
constexpr long lowestRate = 8000;
constexpr long highestRate = 192000;

// Empty for an accepted rate; 4000 Hz gives a message that it is 4000 Hz below the lowest of 8000
// Hz.
std::string rateProblem(long rate) {
    if (rate < lowestRate) {
        return "a sample rate of " + std::to_string(rate) + " Hz, " + std::to_string(lowestRate - rate) +
               " Hz below the lowest of " + std::to_string(lowestRate) + " Hz";
    }
    if (rate > highestRate) {
        return "a sample rate of " + std::to_string(rate) + " Hz, " + std::to_string(rate - highestRate) +
               " Hz above the highest of " + std::to_string(highestRate) + " Hz";
    }
    return "";
}

class VorbisDecoder final : public SoundDecoder {
public:
    explicit VorbisDecoder(SoundBytes bytes) : reader(bytes) {}

    ~VorbisDecoder() override {
        // ov_clear runs only after ov_open_callbacks succeeded.
        if (opened) {
            ov_clear(&file);
        }
    }

    bool open(std::string& error) {
        const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
        // libvorbisfile keeps the address of `reader`, so the decoder stays where it was made.
        const int code = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
        if (code < 0) {
            error = "not an Ogg Vorbis stream (" + describe(code) + ")";
            return false;
        }
        // Set before the rate check so the destructor still clears a file whose rate is refused.
        opened = true;
        const vorbis_info* info = ov_info(&file, -1);
        error = rateProblem(info->rate);
        if (!error.empty()) {
            return false;
        }
        decoded = {static_cast<int>(info->rate), info->channels};
        // A negative total means the length is unknown, and seek() then leaves the end to
        // ov_pcm_seek.
        totalFrames = ov_pcm_total(&file, -1);
        return true;
    }

    SoundFormat format() const override { return decoded; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frameBytes = sizeof(std::int16_t) * static_cast<std::size_t>(decoded.channels);
        auto* bytes = reinterpret_cast<char*>(out);
        std::size_t filled = 0;
        while (!ended && filled < frames * frameBytes) {
            int section = 0;
            // At most 64 KiB per call, which also keeps the count within int.
            const int wanted = static_cast<int>(std::min<std::size_t>(frames * frameBytes - filled, 1 << 16));
            // Asks for 2-byte signed samples.
            const long got = ov_read(&file, bytes + filled, wanted, bigEndian, 2, 1, &section);
            // A hole is a gap in the data; it is skipped and reading goes on.
            if (got == OV_HOLE) {
                continue;
            }
            // A later link of a different format ends the tune rather than play garbled.
            if (got <= 0 || !sameFormat(section)) {
                ended = true;
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        return filled / frameBytes;
    }

    void seek(std::uint64_t frame) override {
        const auto target = static_cast<ogg_int64_t>(frame);
        // A target at or past the known length leaves the decoder at its end without seeking.
        ended = totalFrames >= 0 && target >= totalFrames;
        if (!ended) {
            ended = ov_pcm_seek(&file, target) != 0;
        }
    }

private:
    bool sameFormat(int section) {
        const vorbis_info* info = ov_info(&file, section);
        return info != nullptr && info->rate == decoded.rate && info->channels == decoded.channels;
    }

    SoundMemoryReader reader;
    OggVorbis_File file{};
    bool opened = false;
    SoundFormat decoded;
    ogg_int64_t totalFrames = -1;
    bool ended = false;
};

} // namespace

std::unique_ptr<SoundDecoder> openVorbisDecoder(SoundBytes bytes, std::string& error) {
    auto decoder = std::make_unique<VorbisDecoder>(bytes);
    if (!decoder->open(error)) {
        return nullptr;
    }
    return decoder;
}

} // namespace platform
