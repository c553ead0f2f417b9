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

    // The next 16 bits, without consuming them.
    std::uint32_t peek16() const
    {
        std::uint32_t word;
        std::memcpy(&word, buffer_.data() + pos_, sizeof word); // the padding keeps this inside the buffer
        return (__builtin_bswap32(word) << bitPos_) >> 16;
    }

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

private:
    void refill();
    void markOverrun();

    static constexpr std::size_t kCapacity = 8192;
    static constexpr std::size_t kPadding = 4;

    PackedSource& source_;
    std::array<std::uint8_t, kCapacity + kPadding> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    unsigned bitPos_ = 0;
    bool sourceDone_ = false;
    bool overrun_ = false;
};

} // namespace rararchive
