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
}

unsigned HuffmanDecoder::decode(BitInput& input) const
{
    std::uint32_t v = input.peek16() & 0xFFFE;
    unsigned b = 1;
    while (b < kMaxCodeLength && v >= limit_[b])
        ++b;
    input.consume(b);
    std::uint32_t k = firstIndex_[b] + ((v - limit_[b - 1]) >> (16 - b));
    return k < symbolCount_ ? symbols_[k] : symbols_[0];
}

} // namespace rararchive
