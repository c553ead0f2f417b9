/*
 * Builds prefix codes for the encoder side. huffmanLengths merges the two lightest nodes in a
 * priority queue and reads off each symbol's depth, and limitedCodeLengths halves the weights
 * until no depth exceeds the limit. canonicalCodes then assigns codes in the layout the decoder's
 * limits expect. LengthsCoding turns a table of code lengths into delta and run symbols, codes
 * those with their own length-limited code, and counts the bits before write emits the same
 * sequence, so bitCount and write must stay in step.
 */
#include "libs/rararchive/HuffmanEncoder.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace rararchive {
namespace {

// Each bit-length-code length goes in a 4-bit field, so limitedCodeLengths keeps them at 15 or
// less.
constexpr unsigned kBitLengthFieldBits = 4;

// These counts must match what readLengths takes: 2 bits give repeats of 3 to 6, 3 bits zero runs
// of 3 to 10, 7 bits zero runs of 11 to 138.
unsigned runExtraBits(unsigned symbol)
{
    switch (symbol) {
    case kRepeatPreviousLength: return 2;
    case kShortZeroRun: return 3;
    case kLongZeroRun: return 7;
    default: return 0;
    }
}

std::vector<std::uint8_t> huffmanLengths(const std::vector<std::uint64_t>& weights)
{
    std::vector<std::uint8_t> lengths(weights.size(), 0);
    using Node = std::pair<std::uint64_t, std::size_t>; // weight, node index
    // Min-heap on (weight, index): equal weights pop the lowest index first, so the same
    // frequencies always give the same lengths.
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    std::vector<std::size_t> parent(weights.size(), 0);
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (weights[i] > 0)
            queue.push({weights[i], i});
    // A lone used symbol would have depth 0, which means unused, so it gets length 1 instead.
    if (queue.size() == 1)
        lengths[queue.top().second] = 1;
    if (queue.size() <= 1)
        return lengths;
    while (queue.size() > 1) {
        Node a = queue.top();
        queue.pop();
        Node b = queue.top();
        queue.pop();
        // Internal nodes take indices past the leaves; a node's parent starts as itself, and only
        // the root keeps that.
        std::size_t joined = parent.size();
        parent.push_back(joined);
        parent[a.second] = parent[b.second] = joined;
        queue.push({a.first + b.first, joined});
    }
    std::size_t root = queue.top().second;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] == 0)
            continue;
        unsigned depth = 0;
        for (std::size_t node = i; node != root; node = parent[node])
            ++depth;
        lengths[i] = static_cast<std::uint8_t>(std::min(depth, 255u));
    }
    return lengths;
}

} // namespace

std::vector<std::uint8_t> limitedCodeLengths(std::span<const std::uint32_t> frequencies, unsigned maxLength)
{
    std::vector<std::uint64_t> weights(frequencies.begin(), frequencies.end());
    for (;;) {
        std::vector<std::uint8_t> lengths = huffmanLengths(weights);
        if (*std::max_element(lengths.begin(), lengths.end()) <= maxLength)
            return lengths;
        // Flatter weights give a shallower tree; rounding up keeps every used symbol in it.
        for (std::uint64_t& weight : weights)
            weight = (weight + 1) / 2;
    }
}

std::vector<std::uint16_t> canonicalCodes(std::span<const std::uint8_t> lengths)
{
    std::array<std::uint32_t, kMaxCodeLength + 1> count{};
    for (std::uint8_t length : lengths)
        if (length != 0)
            ++count[length];
    std::array<std::uint32_t, kMaxCodeLength + 1> next{};
    std::uint32_t code = 0;
    // Example: lengths {2,1,3,3} count 1, 1, 2 at lengths 1 to 3, so next is 0, 2 (10), 6 (110),
    // and the symbols get 10, 0, 110, 111, with each length's codes consecutive in symbol order.
    for (unsigned b = 1; b <= kMaxCodeLength; ++b) {
        code = (code + count[b - 1]) << 1;
        next[b] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] != 0)
            codes[i] = static_cast<std::uint16_t>(next[lengths[i]]++);
    return codes;
}

LengthsCoding::LengthsCoding(std::span<const std::uint8_t> lengths, std::span<const std::uint8_t> previous)
{
    const std::size_t n = lengths.size();
    for (std::size_t i = 0; i < n;) {
        std::uint8_t length = lengths[i];
        std::size_t run = 1;
        while (i + run < n && lengths[i + run] == length)
            ++run;
        if (length == 0 && run >= 11) {
            run = std::min<std::size_t>(run, 138);
            add(kLongZeroRun, static_cast<unsigned>(run - 11));
        } else if (length == 0 && run >= 3) {
            run = std::min<std::size_t>(run, 10);
            add(kShortZeroRun, static_cast<unsigned>(run - 3));
        } else if (length != 0 && i > 0 && lengths[i - 1] == length && run >= 3) {
            run = std::min<std::size_t>(run, 6);
            add(kRepeatPreviousLength, static_cast<unsigned>(run - 3));
        } else {
            run = 1;
            // Deltas are taken mod 16 against the decoder's old length: new 3 over old 5 sends 14,
            // and the decoder's (14 + 5) & 15 gives back 3.
            add((length - previous[i]) & kMaxCodeLength);
        }
        i += run;
    }

    std::array<std::uint32_t, kBitLengthSymbols> frequencies{};
    for (const Item& item : items_)
        ++frequencies[item.symbol];
    bitLengths_ = limitedCodeLengths(frequencies);
    codes_ = canonicalCodes(bitLengths_);
    // Counted the way write emits: every 4-bit header field, then each item's code bits and extra
    // bits.
    bitCount_ = kBitLengthSymbols * kBitLengthFieldBits;
    for (const Item& item : items_)
        bitCount_ += bitLengths_[item.symbol] + runExtraBits(item.symbol);
}

void LengthsCoding::write(BitWriter& out) const
{
    for (std::uint8_t length : bitLengths_)
        out.put(length, kBitLengthFieldBits);
    for (const Item& item : items_) {
        out.put(codes_[item.symbol], bitLengths_[item.symbol]);
        out.put(item.extra, runExtraBits(item.symbol));
    }
}

} // namespace rararchive
