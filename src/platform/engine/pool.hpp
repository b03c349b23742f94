#pragma once
// Objects and components come from pools of equal-sized blocks instead of one
// heap allocation each: those made one after another sit side by side in
// memory, so a frame that walks them in creation order reads memory in order.
//
// The pools belong to the thread and never give memory back to the system
// (freed blocks are reused for the next ones of their size); a block freed on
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

void* pool_allocate(std::size_t size);
void pool_deallocate(void* block, std::size_t size) noexcept;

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
        if (pooled(n)) return static_cast<T*>(detail::pool_allocate(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (pooled(n)) {
            detail::pool_deallocate(p, sizeof(T));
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
