#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The RAR 2.0 code space, shared by the decompressor and the packer.
namespace rararchive {

constexpr std::size_t kWindowSize = 0x100000;
constexpr std::uint32_t kWindowMask = kWindowSize - 1;

constexpr std::size_t kMainSymbols = 298;
constexpr std::size_t kDistanceSymbols = 48;
constexpr std::size_t kRepeatSymbols = 28;
constexpr std::size_t kLzTableSize = kMainSymbols + kDistanceSymbols + kRepeatSymbols;
constexpr std::size_t kAudioSymbols = 257;
constexpr std::size_t kMaxChannels = 4;
constexpr std::size_t kAllTablesSize = kAudioSymbols * kMaxChannels;
constexpr std::size_t kBitLengthSymbols = 19;
constexpr unsigned kMaxCodeLength = 15;

// Main-table symbols beyond the literals.
constexpr unsigned kRepeatLastMatch = 256;
constexpr unsigned kFirstRecentDistance = 257; // 257..260
constexpr unsigned kFirstShortDistance = 261;  // 261..268
constexpr unsigned kLzTableSwitch = 269;
constexpr unsigned kFirstLengthCode = 270; // 270..297
constexpr unsigned kAudioTableSwitch = 256;

// Bit-length code symbols.
constexpr unsigned kRepeatPreviousLength = 16;
constexpr unsigned kShortZeroRun = 17;
constexpr unsigned kLongZeroRun = 18;

// Table header bits.
constexpr std::uint32_t kAudioBlockBit = 0x8000;
constexpr std::uint32_t kKeepLengthsBit = 0x4000;

// The longest copy one step can make, plus a margin: the window is flushed before less room is left.
constexpr std::uint32_t kFlushMargin = 270;

struct ValueCode {
    std::uint32_t base;
    std::uint8_t extraBits;
};

template <std::size_t N>
constexpr std::array<ValueCode, N> makeCodes(const std::array<std::uint8_t, N>& bits, std::uint32_t firstBase)
{
    std::array<ValueCode, N> codes{};
    codes[0] = {firstBase, bits[0]};
    for (std::size_t i = 1; i < N; ++i)
        codes[i] = {codes[i - 1].base + (1u << bits[i - 1]), bits[i]};
    return codes;
}

constexpr std::array<std::uint8_t, kRepeatSymbols> kLengthBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                               2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr std::array<ValueCode, kRepeatSymbols> kLengthCodes = makeCodes(kLengthBits, 0);

constexpr std::array<std::uint8_t, kDistanceSymbols> makeDistanceBits()
{
    std::array<std::uint8_t, kDistanceSymbols> bits{};
    for (std::size_t i = 0; i < kDistanceSymbols; ++i)
        bits[i] = i < 4 ? 0 : i < 34 ? static_cast<std::uint8_t>((i - 2) / 2) : 16;
    return bits;
}
constexpr std::array<ValueCode, kDistanceSymbols> kDistanceCodes = makeCodes(makeDistanceBits(), 0);

constexpr std::array<ValueCode, 8> kShortDistanceCodes{
    {{0, 2}, {4, 2}, {8, 3}, {16, 4}, {32, 5}, {64, 6}, {128, 6}, {192, 6}}};

constexpr std::uint32_t kLongestDistance = kDistanceCodes.back().base + (1u << kDistanceCodes.back().extraBits);

// The code whose range holds value, by search.
template <std::size_t N>
constexpr unsigned searchCode(const std::array<ValueCode, N>& codes, std::uint32_t value)
{
    std::size_t code = N - 1;
    while (code > 0 && value < codes[code].base)
        --code;
    return static_cast<unsigned>(code);
}

template <std::size_t N>
constexpr std::array<std::uint8_t, 256> codesOfBytes(const std::array<ValueCode, N>& codes)
{
    std::array<std::uint8_t, 256> table{};
    for (std::uint32_t value = 0; value < table.size(); ++value)
        table[value] = static_cast<std::uint8_t>(searchCode(codes, value));
    return table;
}

// The packer codes a length or distance for every match it weighs: these find the code without a search.
inline constexpr std::array<std::uint8_t, 256> kLengthCodeOf = codesOfBytes(kLengthCodes);
inline constexpr std::array<std::uint8_t, 256> kShortDistanceCodeOf = codesOfBytes(kShortDistanceCodes);

// Distance codes pair up, each pair twice the range of the one before, up to equal steps of 64 KB.
constexpr std::size_t kFirstEvenDistanceCode = 34;
constexpr unsigned distanceCodeOf(std::uint32_t value)
{
    if (value < 4)
        return value;
    if (value >= kDistanceCodes[kFirstEvenDistanceCode].base)
        return static_cast<unsigned>(kFirstEvenDistanceCode +
                                     ((value - kDistanceCodes[kFirstEvenDistanceCode].base) >> 16));
    unsigned top = 31u - static_cast<unsigned>(__builtin_clz(value));
    return 2 * top + ((value >> (top - 1)) & 1);
}
static_assert(distanceCodeOf(5) == searchCode(kDistanceCodes, 5));
static_assert(distanceCodeOf(kLongestDistance - 1) == kDistanceSymbols - 1);

// Long distances make a match longer than its code says: short matches far away do not pay.
constexpr std::uint32_t matchLengthBonus(std::uint32_t distance)
{
    return (distance >= 0x2000 ? 1u : 0u) + (distance >= 0x40000 ? 1u : 0u);
}
constexpr std::uint32_t recentMatchLengthBonus(std::uint32_t distance)
{
    return (distance >= 257 ? 1u : 0u) + matchLengthBonus(distance);
}
constexpr std::uint32_t kMatchLengthBase = 3;
constexpr std::uint32_t kRecentMatchLengthBase = 2;
constexpr std::uint32_t kShortMatchLength = 2;

static_assert(kDistanceCodes[47].base == 983040);
static_assert(kLengthCodes[27].base == 224);
static_assert(kLongestDistance == kWindowSize);

} // namespace rararchive

namespace rararchive {

// The last four match distances and the last match, which short codes refer back to.
struct MatchHistory {
    std::array<std::uint32_t, 4> recentDistances{};
    std::uint32_t recentIndex = 0;
    std::uint32_t previousDistance = 0;
    std::uint32_t previousLength = 0;

    // k = 1 is the latest distance, 4 the oldest.
    std::uint32_t recent(unsigned k) const { return recentDistances[(recentIndex - k) & 3]; }

    void remember(std::uint32_t distance, std::uint32_t length)
    {
        recentDistances[recentIndex & 3] = distance;
        ++recentIndex;
        previousDistance = distance;
        previousLength = length;
    }
};

} // namespace rararchive
