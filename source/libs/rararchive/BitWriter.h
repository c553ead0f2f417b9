#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararchive {

// Most-significant-bit-first writer, the mirror of BitInput.
class BitWriter {
public:
    // Appends the low `bits` bits (0 to 32) of value. Bits gather in a wide word that goes out four
    // bytes at a time: this runs for every symbol packed.
    void put(std::uint32_t value, unsigned bits)
    {
        pending_ = (pending_ << bits) | (value & lowBits(bits));
        pendingBits_ += bits;
        if (pendingBits_ >= 32) {
            pendingBits_ -= 32;
            auto word = static_cast<std::uint32_t>(pending_ >> pendingBits_);
            std::uint8_t out[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                   static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
            bytes_.insert(bytes_.end(), out, out + 4);
            pending_ &= lowBits(pendingBits_);
        }
    }

    std::size_t bitCount() const { return bytes_.size() * 8 + pendingBits_; }

    // The bytes written, the last one padded with zero bits.
    std::vector<std::uint8_t> finish()
    {
        for (; pendingBits_ >= 8; pendingBits_ -= 8)
            bytes_.push_back(static_cast<std::uint8_t>(pending_ >> (pendingBits_ - 8)));
        if (pendingBits_ > 0)
            bytes_.push_back(static_cast<std::uint8_t>(pending_ << (8 - pendingBits_)));
        pending_ = 0;
        pendingBits_ = 0;
        return std::move(bytes_);
    }

private:
    static std::uint64_t lowBits(unsigned bits) { return (std::uint64_t{1} << bits) - 1; }

    std::vector<std::uint8_t> bytes_;
    std::uint64_t pending_ = 0; // fewer than 32 bits between calls
    unsigned pendingBits_ = 0;
};

} // namespace rararchive
