#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace rararchive {

// The latest places of each four-byte prefix, held together with the prefixes themselves in one
// cache line per hash, and the latest place of each three- and two-byte prefix, over the bytes of
// one packed stream. One memory read gives every candidate, and only real four-byte matches cost a
// look at the data. Positions count from the start of the stream; data older than the window may
// be dropped between entries.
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
    // The furthest a match at position can reach back; worked out once for all the distances tried there.
    std::uint32_t reach(std::size_t position) const
    {
        return static_cast<std::uint32_t>(std::min<std::size_t>(maxDistance_, position - base_));
    }
    static bool within(std::uint32_t distance, std::uint32_t reach) { return distance - 1u < reach; }
    bool reachable(std::size_t position, std::uint32_t distance) const { return within(distance, reach(position)); }
    // Whether the two bytes at position (both there, distance reachable) repeat those distance bytes
    // before: most tries fail here, cheaper than in matchLength.
    bool startsMatch(std::size_t position, std::uint32_t distance) const
    {
        const std::uint8_t* here = data_.data() + (position - base_);
        return here[0] == here[0 - static_cast<std::ptrdiff_t>(distance)] &&
               here[1] == here[1 - static_cast<std::ptrdiff_t>(distance)];
    }

    // Appends the matches of at least 3 bytes, up to limit bytes, among the nearest three bytes alike
    // and up to chainDepth places of four bytes alike (at most kBucketSlots): each the nearest one of
    // its length, so each one longer and further away than the one before. Returns how many.
    std::size_t matches(std::size_t position, std::uint32_t limit, unsigned chainDepth, std::vector<Match>& out);
    // Takes the positions before position into the search; the searches do so themselves.
    void insertUpTo(std::size_t position);
    // Leaves the positions not yet taken before position out of the search: nothing there is worth finding.
    void skipTo(std::size_t position) { inserted_ = std::max(inserted_, position); }
    // The nearest earlier occurrence of the two bytes at position, or 0.
    std::uint32_t nearestPair(std::size_t position);

    static constexpr unsigned kBucketSlots = 8;
    static constexpr unsigned kHashBits = 18;

    // Newest first. The prefixes tell real matches from other prefixes of the same hash without
    // reading the data.
    struct alignas(64) Bucket {
        std::uint32_t prefixes[kBucketSlots];
        std::uint32_t links[kBucketSlots];
    };

private:
    void clearBuckets();
    std::uint32_t prefix4(std::size_t position) const;
    std::uint32_t hash3(std::size_t position) const;
    std::uint32_t hash4(std::uint32_t prefix) const;

    // Positions are held + 1 in 32 bits (0: none); distances come out right across the wrap.
    using Link = std::uint32_t;
    static Link linkTo(std::size_t position) { return static_cast<Link>(position + 1); }
    static std::uint32_t distanceTo(std::size_t position, Link link)
    {
        return static_cast<std::uint32_t>(linkTo(position) - link);
    }

    static constexpr unsigned kHash3Bits = 16; // small enough to stay in the cache

    std::uint32_t maxDistance_;
    std::vector<std::uint8_t> data_;
    std::size_t base_ = 0;
    std::size_t inserted_ = 0;
    struct FreeBuckets {
        void operator()(Bucket* buckets) const;
    };
    std::unique_ptr<Bucket[], FreeBuckets> buckets_;
    std::vector<Link> lastPair_;
    std::vector<Link> lastTriple_;
};

inline std::uint32_t MatchFinder::matchLength(std::size_t position, std::uint32_t distance, std::uint32_t limit) const
{
    const std::uint8_t* here = data_.data() + (position - base_);
    const std::uint8_t* there = here - distance;
    limit = static_cast<std::uint32_t>(std::min<std::size_t>(limit, end() - position));
    std::uint32_t length = 0;
    for (; length + 8 <= limit; length += 8) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, here + length, 8);
        std::memcpy(&b, there + length, 8);
        if (a != b) // little-endian: the lowest differing byte is the first
            return length + static_cast<std::uint32_t>(__builtin_ctzll(a ^ b) / 8);
    }
    while (length < limit && here[length] == there[length])
        ++length;
    return length;
}

} // namespace rararchive
