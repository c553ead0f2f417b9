#include "libs/rararchive/MatchFinder.h"

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>

#include "libs/rararchive/RarCodes.h"

namespace rararchive {
namespace {

constexpr std::uint32_t kGoodEnough = 64;
constexpr std::size_t kPrefetchAhead = 16;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kBucketCount = std::size_t{1} << MatchFinder::kHashBits;
constexpr std::size_t kBucketBytes = sizeof(MatchFinder::Bucket) * kBucketCount;

// Every search reads a bucket anywhere in the table: in small pages nearly each one would miss the
// address cache as well. Mapped afresh, as memory the allocator hands back may already be in small
// pages; a fresh mapping also reads as zeros, so the table starts empty without being written.
MatchFinder::Bucket* allocateBuckets()
{
    constexpr std::size_t span = kBucketBytes + kHugePage;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + kBucketBytes < start + span)
        munmap(reinterpret_cast<void*>(aligned + kBucketBytes), start + span - aligned - kBucketBytes);
    madvise(reinterpret_cast<void*>(aligned), kBucketBytes, MADV_HUGEPAGE);
    return reinterpret_cast<MatchFinder::Bucket*>(aligned);
}

// Moves the slots one on, dropping the oldest, and puts newest first. Done at every position: an
// overlapping move would be a library call each time.
void shiftIn(std::uint32_t (&slots)[MatchFinder::kBucketSlots], std::uint32_t newest)
{
    static_assert(MatchFinder::kBucketSlots == 8);
#if defined(__SSE2__)
    auto* halves = reinterpret_cast<__m128i*>(slots); // the bucket's alignment holds for both
    __m128i newer = _mm_load_si128(halves);
    __m128i older = _mm_load_si128(halves + 1);
    _mm_store_si128(halves + 1, _mm_or_si128(_mm_slli_si128(older, 4), _mm_srli_si128(newer, 12)));
    _mm_store_si128(halves, _mm_or_si128(_mm_slli_si128(newer, 4), _mm_cvtsi32_si128(static_cast<int>(newest))));
#else
    std::memmove(slots + 1, slots, sizeof slots - sizeof slots[0]);
    slots[0] = newest;
#endif
}

// A bit for each slot that holds value, the first slot lowest.
unsigned slotsHolding(const std::uint32_t (&slots)[MatchFinder::kBucketSlots], std::uint32_t value)
{
#if defined(__SSE2__)
    const auto* halves = reinterpret_cast<const __m128i*>(slots);
    __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
    auto mask = [&](int half) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(halves + half), wanted))));
    };
    return mask(0) | (mask(1) << 4);
#else
    unsigned bits = 0;
    for (unsigned slot = 0; slot < MatchFinder::kBucketSlots; ++slot)
        bits |= static_cast<unsigned>(slots[slot] == value) << slot;
    return bits;
#endif
}

} // namespace

void MatchFinder::FreeBuckets::operator()(Bucket* buckets) const
{
    munmap(buckets, kBucketBytes);
}

MatchFinder::MatchFinder()
    // One byte short of the window, so that a copy never reads the byte it is about to replace.
    : maxDistance_(kWindowMask), buckets_(allocateBuckets())
{
    reset();
}

void MatchFinder::reset()
{
    clearBuckets();
    data_.clear();
    base_ = inserted_ = 0;
    lastPair_.assign(0x10000, 0);
    lastTriple_.assign(std::size_t{1} << kHash3Bits, 0);
}

void MatchFinder::clearBuckets()
{
    // After a small stream (one small file of many) its own buckets are far fewer than all.
    if (base_ == 0 && inserted_ < kBucketCount / 16) {
        for (std::size_t position = 0; position < inserted_ && position + 3 < end(); ++position)
            buckets_[hash4(prefix4(position))] = Bucket{};
        return;
    }
    std::memset(buckets_.get(), 0, kBucketBytes);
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

std::uint32_t MatchFinder::prefix4(std::size_t position) const
{
    std::uint32_t v;
    std::memcpy(&v, data_.data() + (position - base_), sizeof v);
    return v;
}

std::uint32_t MatchFinder::hash4(std::uint32_t prefix) const
{
    return (prefix * 2654435761u) >> (32 - kHashBits);
}

void MatchFinder::insertUpTo(std::size_t position)
{
    for (; inserted_ < position && inserted_ + 2 < end(); ++inserted_) {
        // Positions are inserted and then searched in order: the table entries of one a little ahead
        // are loaded meanwhile.
        if (inserted_ + kPrefetchAhead + 3 < end()) {
            std::size_t ahead = inserted_ + kPrefetchAhead;
            __builtin_prefetch(&buckets_[hash4(prefix4(ahead))]);
            __builtin_prefetch(&lastTriple_[hash3(ahead)]);
            __builtin_prefetch(&lastPair_[(at(ahead) << 8) | at(ahead + 1)]);
        }
        if (inserted_ + 3 < end()) {
            std::uint32_t prefix = prefix4(inserted_);
            Bucket& bucket = buckets_[hash4(prefix)];
            shiftIn(bucket.prefixes, prefix);
            shiftIn(bucket.links, linkTo(inserted_));
        }
        lastTriple_[hash3(inserted_)] = linkTo(inserted_);
        const std::uint8_t* p = data_.data() + (inserted_ - base_);
        lastPair_[(p[0] << 8) | p[1]] = linkTo(inserted_);
    }
}

std::size_t MatchFinder::matches(std::size_t position, std::uint32_t limit, unsigned chainDepth,
                                std::vector<Match>& out)
{
    insertUpTo(position);
    const std::size_t before = out.size();
    if (position + 2 >= end())
        return 0;
    limit = static_cast<std::uint32_t>(std::min<std::size_t>(limit, end() - position));
    std::uint32_t longest = 2; // shorter matches are not wanted
    auto consider = [&](std::uint32_t distance) {
        // Only a match that goes on past the longest so far can be longer.
        if (at(position - distance + longest) != at(position + longest))
            return std::uint32_t{0};
        std::uint32_t length = matchLength(position, distance, limit);
        if (length > longest) {
            out.push_back({length, distance});
            longest = length;
        }
        return length;
    };
    // The nearest three bytes alike, then the four bytes alike. Further away three bytes do not make
    // a match (matchLengthBonus), and looking there is a cache miss.
    const std::uint32_t reach = this->reach(position);
    std::uint32_t nearest = distanceTo(position, lastTriple_[hash3(position)]);
    if (limit >= 3 && matchLengthBonus(nearest) == 0 && within(nearest, reach))
        consider(nearest);
    // Nothing longer to find: the bucket would be searched past the limit.
    if (longest >= limit || position + 3 >= end())
        return out.size() - before;
    std::uint32_t prefix = prefix4(position);
    const Bucket& bucket = buckets_[hash4(prefix)];
    // Most slots hold other prefixes of the same hash: all eight are told apart at once.
    unsigned alike = slotsHolding(bucket.prefixes, prefix);
    for (unsigned depth = 0; alike != 0 && depth < chainDepth; ++depth, alike &= alike - 1) {
        Link link = bucket.links[__builtin_ctz(alike)];
        std::uint32_t distance = distanceTo(position, link);
        // Newest first: the rest lie further back still, or are empty.
        if (link == 0 || !within(distance, reach))
            break;
        std::uint32_t length = consider(distance);
        // Past this length a longer match saves little and the search costs most.
        if (length >= limit || length >= kGoodEnough)
            break;
    }
    return out.size() - before;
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
