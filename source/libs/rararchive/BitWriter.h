#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararchive {

// Most-significant-bit-first writer, the mirror of BitInput.
class BitWriter {
public:
    // Appends the low `bits` bits (0 to 16) of value.
    void put(std::uint32_t value, unsigned bits)
    {
        if (bits == 0)
            return;
        pending_ = (pending_ << bits) | (value & ((1u << bits) - 1));
        pendingBits_ += bits;
        while (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            bytes_.push_back(static_cast<std::uint8_t>(pending_ >> pendingBits_));
        }
        pending_ &= (1u << pendingBits_) - 1;
    }

    std::size_t bitCount() const { return bytes_.size() * 8 + pendingBits_; }

    // The bytes written, the last one padded with zero bits.
    std::vector<std::uint8_t> finish()
    {
        if (pendingBits_ > 0)
            put(0, 8 - pendingBits_);
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t pending_ = 0;
    unsigned pendingBits_ = 0;
};

} // namespace rararchive
