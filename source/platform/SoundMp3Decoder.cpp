/*
 * Decodes MP3 from memory with mpg123, whose reader is replaced by callbacks over a
 * SoundMemoryReader. open() restricts output to signed 16-bit mono or stereo at every rate mpg123
 * supports, scans the stream and records its format; openMp3Decoder returns null when it fails.
 * read() stops for good at the stream's end, on an error, or when the format changes midway, and a
 * seek clears that stop again.
 */
#include <mpg123.h>

#include "platform/SoundDecoder.h"
#include "platform/SoundMemoryReader.h"

namespace platform {
namespace {

struct HandleDeleter {
    // The handle is closed before it is deleted.
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

// Adaptors that let mpg123 read and seek through the SoundMemoryReader passed as its handle; a -1
// from seek passes through as the failure value.
mpg123_ssize_t readMemory(void* reader, void* out, std::size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<SoundMemoryReader*>(reader)->read(out, count));
}

off_t seekMemory(void* reader, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<SoundMemoryReader*>(reader)->seek(offset, whence));
}

class Mp3Decoder final : public SoundDecoder {
public:
    // mpg123 is given the address of `reader`, so the decoder stays where it was made, behind the
    // unique_ptr openMp3Decoder returns.
    explicit Mp3Decoder(SoundBytes bytes) : reader(bytes) {}

    bool open(std::string& error) {
        int code = MPG123_OK;
        handle.reset(mpg123_new(nullptr, &code));
        if (!handle) {
            error = std::string("mpg123 could not start: ") + mpg123_plain_strerror(code);
            return false;
        }
        mpg123_handle* mh = handle.get();
        // Keeps mpg123 from printing its own messages.
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        acceptOnly16Bit(mh);
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // Scanning the whole buffer makes the length and seeking sample-exact.
        if (mpg123_replace_reader_handle(mh, readMemory, seekMemory, nullptr) != MPG123_OK ||
            mpg123_open_handle(mh, &reader) != MPG123_OK || mpg123_scan(mh) != MPG123_OK ||
            mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
            error = std::string("not an MP3 stream (mpg123: ") + mpg123_strerror(mh) + ")";
            return false;
        }
        decoded = {static_cast<int>(rate), channels};
        return true;
    }

    SoundFormat format() const override { return decoded; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frameBytes = sizeof(std::int16_t) * static_cast<std::size_t>(decoded.channels);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t filled = 0;
        // Counts in bytes because mpg123_read fills a byte buffer; `ended` stops further reads
        // once the stream has finished.
        while (!ended && filled < frames * frameBytes) {
            std::size_t done = 0;
            const int result = mpg123_read(handle.get(), bytes + filled, frames * frameBytes - filled, &done);
            filled += done;
            if (result == MPG123_NEW_FORMAT) {
                ended = !sameFormatAsBefore();
            } else if (result != MPG123_OK) {
                ended = true;
            }
        }
        return filled / frameBytes;
    }

    void seek(std::uint64_t frame) override {
        // mpg123 seeks in samples per channel, matching a frame index; a successful seek clears
        // `ended`, so playback can continue after the end.
        ended = mpg123_seek(handle.get(), static_cast<off_t>(frame), SEEK_SET) < 0;
    }

private:
    static void acceptOnly16Bit(mpg123_handle* mh) {
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        // Clears every allowed output format, then re-enables only 16-bit signed mono and stereo
        // at each supported rate.
        mpg123_format_none(mh);
        for (std::size_t i = 0; i < count; ++i) {
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        }
    }

    // A stream that changes rate or channels midway ends there rather than play garbled.
    bool sameFormatAsBefore() {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        mpg123_getformat(handle.get(), &rate, &channels, &encoding);
        return rate == decoded.rate && channels == decoded.channels;
    }

    SoundMemoryReader reader;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle;
    SoundFormat decoded;
    bool ended = false;
};

} // namespace

std::unique_ptr<SoundDecoder> openMp3Decoder(SoundBytes bytes, std::string& error) {
    auto decoder = std::make_unique<Mp3Decoder>(bytes);
    if (!decoder->open(error)) {
        return nullptr;
    }
    return decoder;
}

} // namespace platform
