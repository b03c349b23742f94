#pragma once
// Objects and components come from pools of equal-sized blocks instead of one
// heap allocation each, one pool per type: those of a type made one after
// another sit side by side in memory, so a frame that walks a type's hooks in
// creation order reads memory in order, with nothing of other types between.
//
// The pools belong to the thread and never give memory back to the system
// (freed blocks are reused for the next ones of their type); a block freed on
// another thread simply joins that thread's pool. Built with AddressSanitizer,
// everything comes from the ordinary heap, so that it still sees every misuse.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace gb {

namespace detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
#else
inline constexpr bool kPooled = true;
#endif

inline constexpr std::size_t kPoolGrain = 16;         // block sizes are multiples of this
inline constexpr std::size_t kLargestPooled = 1024;  // larger ones use the heap

struct FreeBlock {
    FreeBlock* next;
};

// Blocks of one type: a free list, then the untouched rest of the last slab.
// Trivially destructible, so it may stay behind as its thread ends.
struct BlockPool {
    FreeBlock* free = nullptr;
    std::byte* next = nullptr;
    std::byte* end = nullptr;
    std::size_t slab_bytes = 0;  // of the last slab; slabs grow to a cap
};

void* pool_allocate(BlockPool& pool, std::size_t block_bytes);
inline void pool_deallocate(BlockPool& pool, void* block) noexcept {
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.free;
    pool.free = freed;
}

template <class Block>
BlockPool& pool_of() {
    thread_local BlockPool pool;
    return pool;
}

constexpr std::size_t block_bytes(std::size_t size) {
    return (size + kPoolGrain - 1) / kPoolGrain * kPoolGrain;
}

}  // namespace detail

// An allocator for std::allocate_shared: the shared block (count and value
// together) comes from the pool of its size.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    static constexpr bool pooled(std::size_t n) {
        return detail::kPooled && alignof(T) <= detail::kPoolGrain && n == 1 &&
               sizeof(T) <= detail::kLargestPooled;
    }
    T* allocate(std::size_t n) {
        if (pooled(n)) {
            return static_cast<T*>(
                detail::pool_allocate(detail::pool_of<T>(), detail::block_bytes(sizeof(T))));
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (pooled(n)) {
            detail::pool_deallocate(detail::pool_of<T>(), p);
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T, class... Args>
std::shared_ptr<T> make_pooled(Args&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace gb
