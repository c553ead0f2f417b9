#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "libs/rararchive/BitWriter.h"
#include "libs/rararchive/RarCodes.h"

namespace rararchive {

// Code lengths of a prefix code for the given symbol frequencies, none longer than maxLength.
// Unused symbols get 0; a lone used symbol gets 1 so that it still has a code.
std::vector<std::uint8_t> limitedCodeLengths(std::span<const std::uint32_t> frequencies,
                                             unsigned maxLength = kMaxCodeLength);

// The canonical codes that HuffmanDecoder expects for these lengths.
std::vector<std::uint16_t> canonicalCodes(std::span<const std::uint8_t> lengths);

// How a table of code lengths is sent: delta or run symbols coded with the bit-length code.
class LengthsCoding {
public:
    // previous: the lengths the decoder holds at the same positions (zeros for a fresh start).
    LengthsCoding(std::span<const std::uint8_t> lengths, std::span<const std::uint8_t> previous);

    std::size_t bitCount() const { return bitCount_; }
    void write(BitWriter& out) const;

private:
    struct Item {
        std::uint8_t symbol;
        std::uint8_t extra;
    };
    void add(unsigned symbol, unsigned extra = 0) { items_.push_back({static_cast<std::uint8_t>(symbol), static_cast<std::uint8_t>(extra)}); }

    std::vector<Item> items_;
    std::vector<std::uint8_t> bitLengths_;
    std::vector<std::uint16_t> codes_;
    std::size_t bitCount_ = 0;
};

} // namespace rararchive
