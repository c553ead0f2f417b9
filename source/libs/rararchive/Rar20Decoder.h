#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "libs/rararchive/AudioPredictor.h"
#include "libs/rararchive/BitInput.h"
#include "libs/rararchive/HuffmanDecoder.h"
#include "libs/rararchive/RarCodes.h"

namespace rararchive {

class DebugLog;

struct FreeDeleter {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};
// The entry's bytes come from malloc so that C callers can release them with free.
using MallocBuffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// The buffer that receives the wanted entry. Its memory grows as the bytes really come, up to the
// size the entry's header gives: a few packed bytes may claim gigabytes.
class OutputBuffer {
public:
    OutputBuffer() = default;
    // Null storage when not even its first part can be had.
    explicit OutputBuffer(std::size_t capacity);

    // Room for `more` bytes behind those held; false when memory runs out. The capacity is the
    // caller's to check.
    bool makeRoom(std::size_t more);
    std::uint8_t* data() const { return storage_.get(); }
    std::size_t capacity() const { return capacity_; }
    // The bytes, at least one allocated so that an empty entry still hands back a buffer.
    MallocBuffer take() { return std::move(storage_); }

    std::size_t count = 0;
    // For an entry only kept on the side: more bytes than it should have mark it as spoilt instead
    // of stopping the stream, which the entries after it still need.
    bool tolerateOverrun = false;
    bool overran = false;

private:
    bool allocate(std::size_t size);

    MallocBuffer storage_;
    std::size_t allocated_ = 0;
    std::size_t capacity_ = 0;
};

// RAR 2.0 decompression: LZ blocks and multimedia (audio) blocks through a 1 MiB window. The window,
// match history, predictor and code lengths carry over between the entries of a solid stream.
class Rar20Decoder {
public:
    enum class Result { Complete, Overrun, Truncated, OutOfMemory };

    // Null when the window cannot be allocated.
    static std::unique_ptr<Rar20Decoder> create();

    // Expands one entry. Its bytes go to output when it is the wanted entry; with a null output the
    // entry only feeds the window for the solid entries after it.
    Result unpack(PackedSource& source, bool solid, std::uint32_t unpackedSize, OutputBuffer* output,
                  DebugLog& log);

private:
    explicit Rar20Decoder(std::unique_ptr<std::uint8_t[]> window);

    void startNewStream();
    bool readTables(BitInput& input);
    void readLengths(BitInput& input, std::size_t count);
    void buildTables();
    void readTrailingTables(BitInput& input);
    template <typename Bits>
    bool decodeLzStep(Bits& input, std::int64_t& remaining);
    std::size_t decodeLzRun(BitInput& input, std::int64_t& remaining);
    std::uint32_t runLimit() const;
    void decodeAudioStep(BitInput& input, std::int64_t& remaining);
    void storeMatch(std::uint32_t distance, std::uint32_t length, std::int64_t& remaining);
    void putByte(std::uint8_t value)
    {
        window_[writePos_] = value;
        writePos_ = (writePos_ + 1) & kWindowMask;
    }
    Result flush(OutputBuffer* output, DebugLog& log);

    std::unique_ptr<std::uint8_t[]> window_;
    std::uint32_t writePos_ = 0;
    std::uint32_t flushedPos_ = 0;

    MatchHistory history_;
    AudioPredictor audio_;
    bool multimediaMode_ = false;
    unsigned channelCount_ = 1;
    unsigned channel_ = 0;

    std::array<std::uint8_t, kAllTablesSize> lengths_{};
    HuffmanDecoder bitLengthTable_;
    HuffmanDecoder mainTable_;
    HuffmanDecoder distanceTable_;
    HuffmanDecoder repeatTable_;
    std::array<HuffmanDecoder, kMaxChannels> audioTables_;
};

} // namespace rararchive
