#include "libs/rararchive/Crc32.h"

#include <zlib.h>

namespace rararchive {

// zlib's word-at-a-time tables check a decoded archive in about a third of the time a
// slice-by-8 loop took, and decoding spends a tenth of its time here.
void Crc32::update(std::span<const std::uint8_t> bytes)
{
    value_ = static_cast<std::uint32_t>(crc32_z(value_, bytes.data(), bytes.size()));
}

std::uint32_t Crc32::of(std::span<const std::uint8_t> bytes)
{
    Crc32 crc;
    crc.update(bytes);
    return crc.value();
}

} // namespace rararchive
