#include "platform/engine/pool.hpp"


namespace gb::detail {

namespace {

constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::size_t kClasses = kLargestPooled / kPoolGrain;

struct FreeBlock {
    FreeBlock* next;
};

// Blocks of one size: a free list, then the untouched rest of the last slab.
struct SizeClass {
    FreeBlock* free = nullptr;
    std::byte* next = nullptr;
    std::byte* end = nullptr;
};

struct Pools {
    SizeClass classes[kClasses];
};

Pools& pools() {
    // Made once per thread and kept to the end of the program: blocks may be
    // freed after the thread is gone, and a pool's memory is never released.
    thread_local Pools* mine = new Pools;
    return *mine;
}

std::size_t class_of(std::size_t size) {
    return (size + kPoolGrain - 1) / kPoolGrain - 1;
}

}  // namespace

void* pool_allocate(std::size_t size) {
    const std::size_t index = class_of(size);
    SizeClass& c = pools().classes[index];
    if (c.free) {
        FreeBlock* block = c.free;
        c.free = block->next;
        return block;
    }
    const std::size_t block_bytes = (index + 1) * kPoolGrain;
    if (c.next == nullptr || static_cast<std::size_t>(c.end - c.next) < block_bytes) {
        auto* slab = static_cast<std::byte*>(
            ::operator new(kSlabBytes, std::align_val_t{kPoolGrain}));
        c.next = slab;
        c.end = slab + kSlabBytes;
    }
    void* block = c.next;
    c.next += block_bytes;
    return block;
}

void pool_deallocate(void* block, std::size_t size) noexcept {
    SizeClass& c = pools().classes[class_of(size)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = c.free;
    c.free = freed;
}

}  // namespace gb::detail
