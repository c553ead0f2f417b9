#include "libs/rararchive/Rar20Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "libs/rararchive/DebugLog.h"

namespace rararchive {
namespace {

// A table switch after the last byte only counts when this much data is left behind it.
constexpr std::size_t kTrailingTablesMinBytes = 5;

// The most input one LZ step reads: main code, length bits, distance code and distance bits.
static_assert(kMaxCodeLength + 5 + kMaxCodeLength + 16 <= BitRun::kStepBits);

// An overlapping copy repeats the pattern it has just written: in chunks no longer than the
// distance, each chunk reads only bytes already final.
void copyOverlapping(std::uint8_t* to, const std::uint8_t* from, std::uint32_t length)
{
    std::uint32_t i = 0;
    if (to - from >= 8) {
        for (; i + 8 <= length; i += 8)
            std::memcpy(to + i, from + i, 8);
    }
    for (; i < length; ++i)
        to[i] = from[i];
}

// What an entry's buffer starts with, and the least it grows by.
constexpr std::size_t kFirstOutputPart = 64 * 1024;

} // namespace

OutputBuffer::OutputBuffer(std::size_t capacity) : capacity_(capacity)
{
    allocate(std::max<std::size_t>(std::min(capacity, kFirstOutputPart), 1));
}

bool OutputBuffer::allocate(std::size_t size)
{
    auto* grown = static_cast<std::uint8_t*>(std::realloc(storage_.get(), size));
    if (!grown)
        return false;
    static_cast<void>(storage_.release());
    storage_.reset(grown);
    allocated_ = size;
    return true;
}

bool OutputBuffer::makeRoom(std::size_t more)
{
    std::size_t needed = count + more;
    if (needed <= allocated_)
        return true;
    // Doubling keeps the copies of a long entry to about its own size; the header's size caps it.
    return allocate(std::max(needed, std::min(std::max(allocated_ * 2, kFirstOutputPart), capacity_)));
}

std::unique_ptr<Rar20Decoder> Rar20Decoder::create()
{
    // Zeroed from the start: a stream that claims to continue a solid one must not see old heap bytes.
    std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[kWindowSize]());
    if (!window)
        return nullptr;
    return std::unique_ptr<Rar20Decoder>(new Rar20Decoder(std::move(window)));
}

Rar20Decoder::Rar20Decoder(std::unique_ptr<std::uint8_t[]> window) : window_(std::move(window)) {}

void Rar20Decoder::startNewStream()
{
    audio_.reset();
    history_ = MatchHistory();
    channel_ = 0;
    std::memset(window_.get(), 0, kWindowSize);
    lengths_.fill(0);
    writePos_ = flushedPos_ = 0;
}

Rar20Decoder::Result Rar20Decoder::unpack(PackedSource& source, bool solid, std::uint32_t unpackedSize,
                                          OutputBuffer* output, DebugLog& log)
{
    BitInput input(source);
    if (!solid) {
        startNewStream();
        readTables(input);
    }
    std::int64_t remaining = static_cast<std::int64_t>(unpackedSize) - 1;
    while (remaining >= 0) {
        writePos_ &= kWindowMask;
        input.ensureLookahead();
        if (input.overrun())
            return Result::Truncated;
        if (flushedPos_ != writePos_ && ((flushedPos_ - writePos_) & kWindowMask) < kFlushMargin) {
            Result flushed = flush(output, log);
            if (flushed != Result::Complete)
                return flushed;
        }
        if (multimediaMode_)
            decodeAudioStep(input, remaining);
        else if (decodeLzRun(input, remaining) == 0 && !decodeLzStep(input, remaining))
            readTables(input);
    }
    readTrailingTables(input);
    return flush(output, log);
}

// One LZ step from a BitInput or a BitRun; false for a table switch, which the caller reads.
template <typename Bits>
bool Rar20Decoder::decodeLzStep(Bits& input, std::int64_t& remaining)
{
    unsigned symbol = mainTable_.decode(input);
    if (symbol < kRepeatLastMatch) {
        putByte(static_cast<std::uint8_t>(symbol));
        --remaining;
    } else if (symbol >= kFirstLengthCode) {
        const ValueCode& lengthCode = kLengthCodes[symbol - kFirstLengthCode];
        std::uint32_t length = lengthCode.base + kMatchLengthBase + input.take(lengthCode.extraBits);
        const ValueCode& distanceCode = kDistanceCodes[distanceTable_.decode(input)];
        std::uint32_t distance = distanceCode.base + 1 + input.take(distanceCode.extraBits);
        storeMatch(distance, length + matchLengthBonus(distance), remaining);
    } else if (symbol == kLzTableSwitch) {
        return false;
    } else if (symbol == kRepeatLastMatch) {
        storeMatch(history_.previousDistance, history_.previousLength, remaining);
    } else if (symbol < kFirstShortDistance) {
        std::uint32_t distance = history_.recent(symbol - kRepeatLastMatch);
        const ValueCode& lengthCode = kLengthCodes[repeatTable_.decode(input)];
        std::uint32_t length = lengthCode.base + kRecentMatchLengthBase + input.take(lengthCode.extraBits);
        storeMatch(distance, length + recentMatchLengthBonus(distance), remaining);
    } else {
        const ValueCode& distanceCode = kShortDistanceCodes[symbol - kFirstShortDistance];
        std::uint32_t distance = distanceCode.base + 1 + input.take(distanceCode.extraBits);
        storeMatch(distance, kShortMatchLength, remaining);
    }
    return true;
}

// Where the steps of a run must stop starting: one whole step before the window needs a flush or
// wraps around, so that no step in between has to look.
std::uint32_t Rar20Decoder::runLimit() const
{
    std::uint32_t unflushedRoom = flushedPos_ == writePos_ ? kWindowSize : (flushedPos_ - writePos_) & kWindowMask;
    std::uint32_t end = std::min<std::uint32_t>(writePos_ + unflushedRoom, kWindowSize);
    return end > kFlushMargin ? end - kFlushMargin : 0;
}

// LZ steps for as long as the buffered input and the window room allow without checking them step
// by step. Returns the steps made; a table switch ends the run, since an audio block may follow.
std::size_t Rar20Decoder::decodeLzRun(BitInput& input, std::int64_t& remaining)
{
    const std::uint32_t limit = runLimit();
    BitRun run(input);
    std::size_t steps = 0;
    for (; remaining >= 0 && writePos_ < limit && run.hasStep(); ++steps) {
        run.refill();
        if (!decodeLzStep(run, remaining)) {
            run.finish();
            readTables(input);
            return steps + 1;
        }
    }
    run.finish();
    return steps;
}

void Rar20Decoder::decodeAudioStep(BitInput& input, std::int64_t& remaining)
{
    unsigned symbol = audioTables_[channel_].decode(input);
    if (symbol == kAudioTableSwitch) {
        readTables(input);
        return;
    }
    putByte(audio_.decode(channel_, static_cast<std::uint8_t>(symbol)));
    channel_ = (channel_ + 1) % channelCount_;
    --remaining;
}

void Rar20Decoder::storeMatch(std::uint32_t distance, std::uint32_t length, std::int64_t& remaining)
{
    history_.remember(distance, length);
    remaining -= length;
    std::uint32_t from = (writePos_ - distance) & kWindowMask;
    std::uint8_t* window = window_.get();
    if (from + length <= kWindowSize && writePos_ + length <= kWindowSize) {
        if (distance >= length)
            std::memcpy(window + writePos_, window + from, length);
        else
            copyOverlapping(window + writePos_, window + from, length);
        writePos_ = (writePos_ + length) & kWindowMask;
        return;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        putByte(window_[from]);
        from = (from + 1) & kWindowMask;
    }
}

bool Rar20Decoder::readTables(BitInput& input)
{
    input.ensureLookahead();
    std::uint32_t header = input.peek16();
    multimediaMode_ = (header & kAudioBlockBit) != 0;
    if (!(header & kKeepLengthsBit))
        lengths_.fill(0);
    input.consume(2);
    std::size_t count = kLzTableSize;
    if (multimediaMode_) {
        channelCount_ = ((header >> 12) & 3) + 1;
        if (channel_ >= channelCount_)
            channel_ = 0;
        input.consume(2);
        count = kAudioSymbols * channelCount_;
    }
    std::array<std::uint8_t, kBitLengthSymbols> bitLengths{};
    for (std::uint8_t& length : bitLengths)
        length = static_cast<std::uint8_t>(input.take(4));
    bitLengthTable_.build(bitLengths);
    readLengths(input, count);
    buildTables();
    return !input.overrun();
}

void Rar20Decoder::readLengths(BitInput& input, std::size_t count)
{
    std::size_t i = 0;
    while (i < count && !input.overrun()) {
        input.ensureLookahead();
        unsigned symbol = bitLengthTable_.decode(input);
        if (symbol < kRepeatPreviousLength) {
            lengths_[i] = static_cast<std::uint8_t>((symbol + lengths_[i]) & kMaxCodeLength);
            ++i;
            continue;
        }
        std::size_t run = 0;
        std::uint8_t value = 0;
        if (symbol == kRepeatPreviousLength) {
            run = input.take(2) + 3;
            value = i > 0 ? lengths_[i - 1] : 0;
        } else if (symbol == kShortZeroRun) {
            run = input.take(3) + 3;
        } else {
            run = input.take(7) + 11;
        }
        for (; run > 0 && i < count; --run)
            lengths_[i++] = value;
    }
}

void Rar20Decoder::buildTables()
{
    std::span<const std::uint8_t> all(lengths_);
    if (multimediaMode_) {
        for (unsigned c = 0; c < channelCount_; ++c)
            audioTables_[c].build(all.subspan(c * kAudioSymbols, kAudioSymbols));
        return;
    }
    mainTable_.build(all.first(kMainSymbols));
    distanceTable_.build(all.subspan(kMainSymbols, kDistanceSymbols));
    repeatTable_.build(all.subspan(kMainSymbols + kDistanceSymbols, kRepeatSymbols));
}

// A table switch right after an entry's last byte belongs to the next entry of a solid stream.
void Rar20Decoder::readTrailingTables(BitInput& input)
{
    input.ensureLookahead();
    if (input.bytesLeft() < kTrailingTablesMinBytes)
        return;
    if (multimediaMode_) {
        if (audioTables_[channel_].decode(input) == kAudioTableSwitch)
            readTables(input);
    } else if (mainTable_.decode(input) == kLzTableSwitch) {
        readTables(input);
    }
}

Rar20Decoder::Result Rar20Decoder::flush(OutputBuffer* output, DebugLog& log)
{
    std::uint32_t pending = (writePos_ - flushedPos_) & kWindowMask;
    std::uint32_t from = flushedPos_;
    flushedPos_ = writePos_;
    if (!output || output->overran)
        return Result::Complete;
    bool tooLong = output->count + pending > output->capacity();
    bool noRoom = !tooLong && !output->makeRoom(pending);
    if (tooLong || noRoom) {
        // An entry kept on the side is only spoilt: the stream goes on for the entries after it.
        output->overran = output->tolerateOverrun;
        if (output->overran)
            return Result::Complete;
        if (noRoom) {
            log.error("can't allocate memory for the file decompression",
                      formatMessage("No memory for more than the %zu Bytes unpacked so far.", output->count));
            return Result::OutOfMemory;
        }
        log.error("Fatal! Buffer overrun during decompression!");
        return Result::Overrun;
    }
    std::uint32_t firstPart = std::min<std::uint32_t>(pending, kWindowSize - from);
    std::memcpy(output->data() + output->count, window_.get() + from, firstPart);
    std::memcpy(output->data() + output->count + firstPart, window_.get(), pending - firstPart);
    output->count += pending;
    return Result::Complete;
}

} // namespace rararchive
