#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "libs/rararchive/BitInput.h"
#include "libs/rararchive/RarCodes.h"

namespace rararchive {

// Canonical prefix code of up to kMainSymbols symbols, decoded through 16-bit left-aligned limits.
class HuffmanDecoder {
public:
    // lengths: one code length (0 to 15, 0 = unused) per symbol.
    void build(std::span<const std::uint8_t> lengths);
    unsigned decode(BitInput& input) const;

private:
    std::array<std::uint32_t, kMaxCodeLength + 1> limit_{};
    std::array<std::uint32_t, kMaxCodeLength + 1> firstIndex_{};
    std::array<std::uint16_t, kMainSymbols> symbols_{};
    std::uint32_t symbolCount_ = 0;
};

} // namespace rararchive
