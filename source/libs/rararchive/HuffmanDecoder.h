#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "libs/rararchive/BitInput.h"
#include "libs/rararchive/RarCodes.h"

namespace rararchive {

// Canonical prefix code of up to kMainSymbols symbols, decoded through 16-bit left-aligned limits.
// Codes up to kQuickBits long take one table lookup; longer ones search the limits.
class HuffmanDecoder {
public:
    // lengths: one code length (0 to 15, 0 = unused) per symbol.
    void build(std::span<const std::uint8_t> lengths);

    unsigned decode(BitInput& input) const
    {
        QuickEntry entry = quick_[input.peek16() >> (16 - kQuickBits)];
        if (entry.length == 0)
            return decodeLong(input);
        input.consume(entry.length);
        return entry.symbol;
    }

private:
    static constexpr unsigned kQuickBits = 10;
    struct QuickEntry {
        std::uint16_t symbol = 0;
        std::uint8_t length = 0; // 0: the code is longer than kQuickBits
    };

    unsigned decodeLong(BitInput& input) const;
    unsigned symbolAt(unsigned length, std::uint32_t bits) const;
    void buildQuickTable();

    std::array<std::uint32_t, kMaxCodeLength + 1> limit_{};
    std::array<std::uint32_t, kMaxCodeLength + 1> firstIndex_{};
    std::array<std::uint16_t, kMainSymbols> symbols_{};
    std::uint32_t symbolCount_ = 0;
    std::array<QuickEntry, 1u << kQuickBits> quick_{};
};

} // namespace rararchive
