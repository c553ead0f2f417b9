#include "libs/rararchive/HuffmanDecoder.h"

#include <algorithm>

namespace rararchive {

void HuffmanDecoder::build(std::span<const std::uint8_t> lengths)
{
    std::array<std::uint32_t, kMaxCodeLength + 1> count{};
    for (std::uint8_t length : lengths)
        if (length != 0)
            ++count[length & kMaxCodeLength];

    std::uint32_t next = 0;
    limit_[0] = firstIndex_[0] = 0;
    for (unsigned b = 1; b <= kMaxCodeLength; ++b) {
        next = 2 * (next + count[b]);
        limit_[b] = std::min<std::uint32_t>(next << (kMaxCodeLength - b), 0xFFFF);
        firstIndex_[b] = firstIndex_[b - 1] + count[b - 1];
    }

    symbols_.fill(0);
    std::array<std::uint32_t, kMaxCodeLength + 1> position = firstIndex_;
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] != 0)
            symbols_[position[lengths[i] & kMaxCodeLength]++] = static_cast<std::uint16_t>(i);
    symbolCount_ = static_cast<std::uint32_t>(lengths.size());
    buildQuickTable();
}

// The limits of lengths up to kQuickBits are multiples of 2^(16 - kQuickBits) (or 0xFFFF, above any
// input), so the first kQuickBits bits alone decide those codes: each prefix range gets its length.
// Damaged lengths give odd limits, but the same answer as the search in decodeLong.
void HuffmanDecoder::buildQuickTable()
{
    constexpr unsigned kDroppedBits = 16 - kQuickBits;
    auto firstPrefixAtOrAbove = [](std::uint32_t limit) {
        return std::min<std::uint32_t>((limit + (1u << kDroppedBits) - 1) >> kDroppedBits, 1u << kQuickBits);
    };
    quick_.fill(0);
    std::uint32_t prefix = 0;
    for (unsigned b = 1; b <= kQuickBits; ++b) {
        for (std::uint32_t end = firstPrefixAtOrAbove(limit_[b]); prefix < end; ++prefix)
            quick_[prefix] = static_cast<QuickEntry>((symbolAt(b, prefix << kDroppedBits) << kQuickSymbolShift) | b);
    }
}

unsigned HuffmanDecoder::symbolAt(unsigned length, std::uint32_t bits) const
{
    std::uint32_t k = firstIndex_[length] + ((bits - limit_[length - 1]) >> (16 - length));
    return k < symbolCount_ ? symbols_[k] : symbols_[0];
}

unsigned HuffmanDecoder::decodeLong(std::uint32_t bits, unsigned& length) const
{
    std::uint32_t v = bits & 0xFFFE;
    unsigned b = kQuickBits + 1;
    while (b < kMaxCodeLength && v >= limit_[b])
        ++b;
    length = b;
    return symbolAt(b, v);
}

} // namespace rararchive
