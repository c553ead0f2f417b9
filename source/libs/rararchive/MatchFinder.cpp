#include "libs/rararchive/MatchFinder.h"

#include <algorithm>
#include <cstring>

#include "libs/rararchive/RarCodes.h"

namespace rararchive {
namespace {

constexpr std::uint32_t kGoodEnough = 64;
constexpr std::size_t kPrefetchAhead = 8;

} // namespace

MatchFinder::MatchFinder()
    // One byte short of the window, so that a copy never reads the byte it is about to replace.
    : maxDistance_(kWindowMask)
{
    reset();
}

void MatchFinder::reset()
{
    data_.clear();
    base_ = inserted_ = 0;
    head_.assign(std::size_t{1} << kHashBits, 0);
    previous_.assign(kWindowSize, 0);
    lastPair_.assign(0x10000, 0);
    lastTriple_.assign(std::size_t{1} << kHash3Bits, 0);
}

void MatchFinder::append(std::span<const std::uint8_t> data)
{
    data_.insert(data_.end(), data.begin(), data.end());
}

void MatchFinder::dropBefore(std::size_t position)
{
    if (position <= base_ + kWindowSize)
        return;
    std::size_t keepFrom = std::min(position - kWindowSize, inserted_);
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(keepFrom - base_));
    base_ = keepFrom;
}

std::uint32_t MatchFinder::hash3(std::size_t position) const
{
    const std::uint8_t* p = data_.data() + (position - base_);
    std::uint32_t v = (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    return (v * 2654435761u) >> (32 - kHash3Bits);
}

std::uint32_t MatchFinder::hash4(std::size_t position) const
{
    std::uint32_t v;
    std::memcpy(&v, data_.data() + (position - base_), sizeof v);
    return (v * 2654435761u) >> (32 - kHashBits);
}

void MatchFinder::insertUpTo(std::size_t position)
{
    for (; inserted_ < position && inserted_ + 2 < end(); ++inserted_) {
        if (inserted_ + 3 < end()) {
            std::uint32_t h = hash4(inserted_);
            previous_[inserted_ & kWindowMask] = head_[h];
            head_[h] = linkTo(inserted_);
        }
        lastTriple_[hash3(inserted_)] = linkTo(inserted_);
        const std::uint8_t* p = data_.data() + (inserted_ - base_);
        lastPair_[(p[0] << 8) | p[1]] = linkTo(inserted_);
    }
}

std::uint32_t MatchFinder::matchLength(std::size_t position, std::uint32_t distance, std::uint32_t limit) const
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

MatchFinder::Match MatchFinder::longest(std::size_t position, std::uint32_t limit, unsigned chainDepth)
{
    insertUpTo(position);
    Match best;
    if (position + 2 >= end())
        return best;
    limit = static_cast<std::uint32_t>(std::min<std::size_t>(limit, end() - position));
    // The nearest three bytes alike, then the chain of four bytes alike. Further away three bytes
    // do not make a match (matchLengthBonus), and looking there is a cache miss.
    std::uint32_t nearest = distanceTo(position, lastTriple_[hash3(position)]);
    if (matchLengthBonus(nearest) == 0 && reachable(position, nearest)) {
        std::uint32_t length = matchLength(position, nearest, limit);
        if (length >= 3)
            best = {length, nearest};
    }
    // Nothing longer to find: the chain walk would look past the limit.
    if (best.length >= limit || position + 3 >= end())
        return best;
    // The positions are searched in order: the chain head of one a little ahead is loaded meanwhile.
    if (position + kPrefetchAhead + 3 < end())
        __builtin_prefetch(&head_[hash4(position + kPrefetchAhead)]);
    Link candidate = head_[hash4(position)];
    std::uint32_t distance = 0;
    for (unsigned depth = 0; depth < chainDepth && candidate != 0; ++depth) {
        std::uint32_t further = distanceTo(position, candidate);
        // Each link leads further back; anything else is a slot reused since.
        if (further <= distance || !reachable(position, further))
            break;
        distance = further;
        if (at(position - distance + best.length) == at(position + best.length)) {
            std::uint32_t length = matchLength(position, distance, limit);
            if (length > best.length)
                best = {length, distance};
            // Past this length a longer match saves little and the search costs most.
            if (length >= limit || length >= kGoodEnough)
                break;
        }
        candidate = previous_[(candidate - 1) & kWindowMask];
    }
    if (best.length < 3)
        best = {};
    return best;
}

std::uint32_t MatchFinder::nearestPair(std::size_t position)
{
    insertUpTo(position);
    if (position + 1 >= end())
        return 0;
    Link candidate = lastPair_[(at(position) << 8) | at(position + 1)];
    if (candidate == 0)
        return 0;
    std::uint32_t distance = distanceTo(position, candidate);
    return reachable(position, distance) ? distance : 0;
}

} // namespace rararchive
