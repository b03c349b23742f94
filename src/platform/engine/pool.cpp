#include "platform/engine/pool.hpp"

#include <algorithm>

namespace gb::detail {

namespace {

// A type's first slab is small (most types have a few instances); each next
// one is twice the last, up to the cap.
constexpr std::size_t kFirstSlabBytes = 4 * 1024;
constexpr std::size_t kLargestSlabBytes = 64 * 1024;
constexpr std::size_t kSlabAlignment = 64;

}  // namespace

void* pool_allocate(BlockPool& pool, std::size_t block_bytes) {
    if (pool.free) {
        FreeBlock* block = pool.free;
        pool.free = block->next;
        return block;
    }
    if (pool.next == nullptr || static_cast<std::size_t>(pool.end - pool.next) < block_bytes) {
        pool.slab_bytes = pool.slab_bytes == 0 ? kFirstSlabBytes
                                               : std::min(kLargestSlabBytes, pool.slab_bytes * 2);
        // Slabs start on a cache line, so a 64-byte block (a small component
        // with its counts) sits in one line, not across two.
        auto* slab = static_cast<std::byte*>(
            ::operator new(pool.slab_bytes, std::align_val_t{kSlabAlignment}));
        pool.next = slab;
        pool.end = slab + pool.slab_bytes;
    }
    void* block = pool.next;
    pool.next += block_bytes;
    return block;
}

}  // namespace gb::detail
