#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rararchive {

// Reflected CRC-32 (polynomial 0xEDB88320), as RAR keeps it for headers and data.
class Crc32 {
public:
    void update(std::span<const std::uint8_t> bytes);
    std::uint32_t value() const { return ~state_; }

    static std::uint32_t of(std::span<const std::uint8_t> bytes);

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

} // namespace rararchive
