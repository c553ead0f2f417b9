#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rararchive {

// Hash chains of four-byte prefixes, and the latest place of each three- and two-byte prefix, over
// the bytes of one packed stream: a chain link nearly always leads to a real match, so a short
// chain reaches far. Positions count from the start of the stream;
// data older than the window may be dropped between entries.
class MatchFinder {
public:
    struct Match {
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
    };

    MatchFinder();

    void reset();
    void append(std::span<const std::uint8_t> data);
    // Forgets data that no match can reach from position onwards.
    void dropBefore(std::size_t position);

    std::size_t end() const { return base_ + data_.size(); }
    std::uint8_t at(std::size_t position) const { return data_[position - base_]; }

    // How many bytes at position repeat those distance bytes before it, up to limit.
    std::uint32_t matchLength(std::size_t position, std::uint32_t distance, std::uint32_t limit) const;
    bool reachable(std::size_t position, std::uint32_t distance) const
    {
        return distance > 0 && distance <= maxDistance_ && distance <= position - base_;
    }
    // Whether the two bytes at position (both there, distance reachable) repeat those distance bytes
    // before: most tries fail here, cheaper than in matchLength.
    bool startsMatch(std::size_t position, std::uint32_t distance) const
    {
        const std::uint8_t* here = data_.data() + (position - base_);
        return here[0] == here[0 - static_cast<std::ptrdiff_t>(distance)] &&
               here[1] == here[1 - static_cast<std::ptrdiff_t>(distance)];
    }

    // The longest match of at least 3 bytes (nearest on ties) among the nearest three bytes alike and
    // up to chainDepth places of four bytes alike, up to limit bytes.
    Match longest(std::size_t position, std::uint32_t limit, unsigned chainDepth);
    // The nearest earlier occurrence of the two bytes at position, or 0.
    std::uint32_t nearestPair(std::size_t position);

private:
    void insertUpTo(std::size_t position);
    std::uint32_t hash3(std::size_t position) const;
    std::uint32_t hash4(std::size_t position) const;

    // Chains hold positions + 1 in 32 bits (0: none), half the memory the walk has to touch;
    // distances come out right across the wrap.
    using Link = std::uint32_t;
    static Link linkTo(std::size_t position) { return static_cast<Link>(position + 1); }
    static std::uint32_t distanceTo(std::size_t position, Link link)
    {
        return static_cast<std::uint32_t>(linkTo(position) - link);
    }

    static constexpr unsigned kHashBits = 20;
    static constexpr unsigned kHash3Bits = 16; // small enough to stay in the cache

    std::uint32_t maxDistance_;
    std::vector<std::uint8_t> data_;
    std::size_t base_ = 0;
    std::size_t inserted_ = 0;
    std::vector<Link> head_;
    std::vector<Link> previous_;
    std::vector<Link> lastPair_;
    std::vector<Link> lastTriple_;
};

} // namespace rararchive
