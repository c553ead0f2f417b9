#include "libs/rararchive/Crc32.h"

#include <array>

namespace rararchive {
namespace {

constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

} // namespace

void Crc32::update(std::span<const std::uint8_t> bytes)
{
    std::uint32_t c = state_;
    for (std::uint8_t b : bytes)
        c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
    state_ = c;
}

std::uint32_t Crc32::of(std::span<const std::uint8_t> bytes)
{
    Crc32 crc;
    crc.update(bytes);
    return crc.value();
}

} // namespace rararchive
