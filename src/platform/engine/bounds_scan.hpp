#pragma once
// A small set of world bounds laid out for a straight scan: which of them
// overlap a box, in increasing index order. For a few dozen entries this is
// cheaper than sorting them into cells (BoundsGrid); the scan reads each
// coordinate from its own array, four entries at a time.

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/engine/colliders.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gb {

// Whether two axis-aligned bounds (as Collider::bounds() returns them) overlap.
inline bool bounds_overlap(const OrientedBox& a, const OrientedBox& b) {
    return std::abs(a.center.x - b.center.x) <= a.half.x + b.half.x &&
           std::abs(a.center.y - b.center.y) <= a.half.y + b.half.y &&
           std::abs(a.center.z - b.center.z) <= a.half.z + b.half.z;
}

// Axis-aligned bounds packed for bounds_overlap() in one go: centre and
// half sizes, each in four lanes of which the fourth is unused. Half the
// size of an OrientedBox, so more of a crowd's bounds stay in the cache.
struct alignas(16) PackedBounds {
    float center[4] = {0, 0, 0, 0};
    float half[4] = {0, 0, 0, 0};
    PackedBounds() = default;
    explicit PackedBounds(const OrientedBox& b)
        : center{b.center.x, b.center.y, b.center.z, 0}, half{b.half.x, b.half.y, b.half.z, 0} {}
};

// bounds_overlap() of the boxes packed: the same operations on the same
// values, lane by lane, so the same answer to the bit.
inline bool bounds_overlap(const PackedBounds& a, const PackedBounds& b) {
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 apart = _mm_and_ps(_mm_sub_ps(_mm_load_ps(a.center), _mm_load_ps(b.center)), magnitude);
    const __m128 reach = _mm_add_ps(_mm_load_ps(a.half), _mm_load_ps(b.half));
    return (_mm_movemask_ps(_mm_cmple_ps(apart, reach)) & 7) == 7;
#else
    return std::abs(a.center[0] - b.center[0]) <= a.half[0] + b.half[0] &&
           std::abs(a.center[1] - b.center[1]) <= a.half[1] + b.half[1] &&
           std::abs(a.center[2] - b.center[2]) <= a.half[2] + b.half[2];
#endif
}

class BoundsScan {
public:
    void assign(std::span<const OrientedBox> bounds);
    // Entry i (one of those assigned) takes new bounds.
    void set(std::size_t i, const OrientedBox& b) {
        cx_[i] = b.center.x;
        cy_[i] = b.center.y;
        cz_[i] = b.center.z;
        hx_[i] = b.half.x;
        hy_[i] = b.half.y;
        hz_[i] = b.half.z;
        note_half(b.half.x);
        note_half(b.half.y);
        note_half(b.half.z);
    }
    // Fills `out` (cleared first) with every entry e for which
    // bounds_overlap(box, e) holds, increasing: the same answers to the bit.
    void overlapping(const OrientedBox& box, std::vector<std::uint32_t>& out) const;
    // The largest finite half size of any entry along any axis, of those
    // assigned or set since the last assign() (so perhaps larger than now).
    float largest_half() const { return largest_half_; }

private:
    void note_half(float h) {
        const float size = std::abs(h);
        if (size > largest_half_ && size <= std::numeric_limits<float>::max()) largest_half_ = size;
    }
    std::size_t count_ = 0;
    float largest_half_ = 0;
    // Per entry, padded to a whole number of blocks with entries that
    // overlap nothing.
    std::vector<float> cx_, cy_, cz_, hx_, hy_, hz_;
};

}  // namespace gb
