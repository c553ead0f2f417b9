#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rararchive {

// Reflected CRC-32 (polynomial 0xEDB88320), as RAR keeps it for headers and data: the CRC of
// zlib and of gzip, so zlib computes it.
class Crc32 {
public:
    void update(std::span<const std::uint8_t> bytes);
    std::uint32_t value() const { return value_; }

    static std::uint32_t of(std::span<const std::uint8_t> bytes);

private:
    std::uint32_t value_ = 0;
};

} // namespace rararchive
