#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rararchive {

// Where the packed bytes of one entry come from.
class PackedSource {
public:
    virtual ~PackedSource() = default;
    // Reads up to count bytes; 0 when the entry's packed data are used up.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
};

// Most-significant-bit-first reader over a PackedSource. Bits past the end of the data read as
// zeros and mark the input as overrun, so corrupt streams stop instead of running on.
class BitInput {
public:
    explicit BitInput(PackedSource& source);

    // The next bits at the top of a word, at least kPeekBits of them valid, without consuming them.
    std::uint64_t peekWord() const
    {
        std::uint64_t word;
        std::memcpy(&word, buffer_.data() + pos_, sizeof word); // the padding keeps this inside the buffer
        return __builtin_bswap64(word) << bitPos_;
    }

    // The next 16 bits, without consuming them.
    std::uint32_t peek16() const { return static_cast<std::uint32_t>(peekWord() >> 48); }

    void consume(unsigned bits)
    {
        bitPos_ += bits;
        pos_ += bitPos_ >> 3;
        bitPos_ &= 7;
        if (pos_ > end_ || (pos_ == end_ && bitPos_ != 0))
            markOverrun();
    }

    // Reads n (0 to 16) bits as a number.
    std::uint32_t take(unsigned bits)
    {
        if (bits == 0)
            return 0;
        std::uint32_t value = peek16() >> (16 - bits);
        consume(bits);
        return value;
    }

    // Keeps at least kLookahead bytes buffered while the source has any.
    void ensureLookahead()
    {
        if (end_ - pos_ < kLookahead && !sourceDone_)
            refill();
    }

    // Bytes not yet consumed (the source is drained once fewer than kLookahead remain).
    std::size_t bytesLeft() const { return end_ - pos_; }
    bool overrun() const { return overrun_; }

    // Enough for the longest step of the decoder, a whole LZ match with its extra bits.
    static constexpr std::size_t kLookahead = 32;
    static constexpr unsigned kPeekBits = 57;

private:
    friend class BitRun;
    void refill();
    void markOverrun();

    static constexpr std::size_t kCapacity = 8192;
    static constexpr std::size_t kPadding = 8;

    PackedSource& source_;
    std::array<std::uint8_t, kCapacity + kPadding> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    unsigned bitPos_ = 0;
    bool sourceDone_ = false;
    bool overrun_ = false;
};

// A BitInput's read position held in a 64-bit buffer for a tight loop, refilled by one load and
// never checked: a step of up to kStepBits starts only after hasStep() and refill(). The BitInput
// must not be used until finish() hands the position back.
class BitRun {
public:
    static constexpr unsigned kStepBits = 56;

    explicit BitRun(BitInput& input)
        : input_(input), data_(input.buffer_.data()), next_(data_ + input.pos_), end_(data_ + input.end_)
    {
        refill();
        consume(input.bitPos_);
    }

    // Whether a whole step fits in what is left of the input.
    bool hasStep() const { return next_ + sizeof(std::uint64_t) <= end_; }

    void refill()
    {
        std::uint64_t word;
        std::memcpy(&word, next_, sizeof word); // the BitInput's padding keeps this inside its buffer
        bits_ |= __builtin_bswap64(word) >> count_;
        next_ += (63 - count_) >> 3;
        count_ |= kStepBits;
    }

    std::uint64_t peekWord() const { return bits_; }
    void consume(unsigned bits)
    {
        bits_ <<= bits;
        count_ -= bits;
    }
    std::uint32_t take(unsigned bits)
    {
        auto value = static_cast<std::uint32_t>((bits_ >> 32) >> (32 - bits)); // bits may be 0
        consume(bits);
        return value;
    }

    void finish()
    {
        std::size_t consumed = static_cast<std::size_t>(next_ - data_) * 8 - count_;
        input_.pos_ = consumed >> 3;
        input_.bitPos_ = static_cast<unsigned>(consumed & 7);
    }

private:
    BitInput& input_;
    const std::uint8_t* data_;
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0; // valid bits at the top of bits_
};

} // namespace rararchive
