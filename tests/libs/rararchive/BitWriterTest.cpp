// The packer's bit writer gathers bits in a wide word and sends them out four bytes at a time:
// every width, across every word boundary, must come out as a plain most-significant-first writer
// would put it, padding included.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "libs/rararchive/BitWriter.h"

using rararchive::BitWriter;

namespace {

// One bit at a time: slow, and plainly right.
class PlainBits {
public:
    void put(std::uint32_t value, unsigned bits)
    {
        for (unsigned bit = bits; bit > 0; --bit)
            all.push_back(((value >> (bit - 1)) & 1) != 0);
    }
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out((all.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i])
                out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        return out;
    }
    std::size_t count() const { return all.size(); }

private:
    std::vector<bool> all;
};

TEST(BitWriter, EveryWidthAcrossWordBoundariesComesOutAsWrittenBitByBit)
{
    // Widths 0 to 16 and 32 in an order that lands word boundaries inside values of each width;
    // values with bits set above their width, which must not leak into the stream.
    const unsigned widths[] = {0, 1, 16, 3, 15, 7, 9, 32, 2, 14, 5, 11, 13, 4, 12, 6, 10, 8, 32, 1, 31};
    for (unsigned lead = 0; lead < 32; ++lead) {
        BitWriter writer;
        PlainBits plain;
        writer.put(0x5A5A5A5Au, lead % 17);
        plain.put(0x5A5A5A5Au, lead % 17);
        std::uint32_t value = 0x9E3779B9u * (lead + 1);
        for (int round = 0; round < 3; ++round) {
            for (unsigned width : widths) {
                value = value * 1664525u + 1013904223u;
                const std::uint32_t kept = width == 32 ? value : value & ((1u << width) - 1);
                writer.put(value, width);
                plain.put(kept, width);
                ASSERT_EQ(writer.bitCount(), plain.count()) << "lead " << lead << ", width " << width;
            }
        }
        EXPECT_EQ(writer.finish(), plain.bytes()) << "lead " << lead;
    }
}

TEST(BitWriter, NothingWrittenGivesNoBytes)
{
    BitWriter writer;
    writer.put(0xFFFF, 0);
    EXPECT_TRUE(writer.finish().empty());
}

} // namespace
