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

    // Bits: a BitInput or a BitRun.
    template <typename Bits>
    unsigned decode(Bits& input) const
    {
        unsigned length = 0;
        unsigned symbol = decode(input.peekWord(), length);
        input.consume(length);
        return symbol;
    }

    // Decodes the code at the top of word (BitInput::peekWord); length gets the bits it takes.
    unsigned decode(std::uint64_t word, unsigned& length) const
    {
        QuickEntry entry = quick_[word >> (64 - kQuickBits)];
        if (entry == 0)
            return decodeLong(static_cast<std::uint32_t>(word >> 48), length);
        length = entry & kQuickLengthMask;
        return entry >> kQuickSymbolShift;
    }

private:
    static constexpr unsigned kQuickBits = 12;
    // Symbol and code length in one 16-bit entry, so that the table stays small enough for the cache;
    // length 0: the code is longer than kQuickBits.
    using QuickEntry = std::uint16_t;
    static constexpr unsigned kQuickSymbolShift = 4;
    static constexpr QuickEntry kQuickLengthMask = 0xF;
    static_assert(kMainSymbols <= (1u << (16 - kQuickSymbolShift)) && kMaxCodeLength <= kQuickLengthMask);

    unsigned decodeLong(std::uint32_t bits, unsigned& length) const;
    unsigned symbolAt(unsigned length, std::uint32_t bits) const;
    void buildQuickTable();

    std::array<std::uint32_t, kMaxCodeLength + 1> limit_{};
    std::array<std::uint32_t, kMaxCodeLength + 1> firstIndex_{};
    std::array<std::uint16_t, kMainSymbols> symbols_{};
    std::uint32_t symbolCount_ = 0;
    std::array<QuickEntry, 1u << kQuickBits> quick_{};
};

} // namespace rararchive
