#include "libs/rararchive/Crc32.h"

#include <array>
#include <cstring>

namespace rararchive {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table k advances the CRC of a byte by k further zero bytes, so that eight bytes are folded in
// with eight independent lookups instead of a chain of eight.
constexpr Tables makeTables()
{
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
    return tables;
}

constexpr Tables kTables = makeTables();

std::uint32_t updateByte(std::uint32_t c, std::uint8_t b)
{
    return kTables[0][(c ^ b) & 0xFF] ^ (c >> 8);
}

} // namespace

void Crc32::update(std::span<const std::uint8_t> bytes)
{
    std::uint32_t c = state_;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, p += 8) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= c; // little-endian host: the first byte is the lowest
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
            kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
            kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; left > 0; --left, ++p)
        c = updateByte(c, *p);
    state_ = c;
}

std::uint32_t Crc32::of(std::span<const std::uint8_t> bytes)
{
    Crc32 crc;
    crc.update(bytes);
    return crc.value();
}

} // namespace rararchive
