#include "platform/FreedMemory.h"

#include <malloc.h>

namespace platform {

namespace {

// Blocks below this come from the heap, where they can be reused, rather than from mappings of
// their own that go back to the system when freed (32 MB is the most the allocator accepts).
constexpr int HeapBlocksBelow = 32 << 20;
// Free memory at the heap's top is handed back only beyond this.
constexpr int KeptAtHeapTop = 256 << 20;

} // namespace

void keepFreedMemory()
{
    // Once per process, however often a reload asks. Tuning only: where the allocator refuses,
    // memory is handed back as before.
    static const bool kept = [] {
        static_cast<void>(::mallopt(M_MMAP_THRESHOLD, HeapBlocksBelow));
        static_cast<void>(::mallopt(M_TRIM_THRESHOLD, KeptAtHeapTop));
        return true;
    }();
    static_cast<void>(kept);
}

} // namespace platform
