#pragma once
// A small set of world bounds laid out for a straight scan: which of them
// overlap a box, in increasing index order. For a few dozen entries this is
// cheaper than sorting them into cells (BoundsGrid); the scan reads each
// coordinate from its own array, four entries at a time.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/colliders.hpp"

namespace gb {

// Whether two axis-aligned bounds (as Collider::bounds() returns them) overlap.
inline bool bounds_overlap(const OrientedBox& a, const OrientedBox& b) {
    return std::abs(a.center.x - b.center.x) <= a.half.x + b.half.x &&
           std::abs(a.center.y - b.center.y) <= a.half.y + b.half.y &&
           std::abs(a.center.z - b.center.z) <= a.half.z + b.half.z;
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
    }
    // Fills `out` (cleared first) with every entry e for which
    // bounds_overlap(box, e) holds, increasing: the same answers to the bit.
    void overlapping(const OrientedBox& box, std::vector<std::uint32_t>& out) const;

private:
    std::size_t count_ = 0;
    // Per entry, padded to a whole number of blocks with entries that
    // overlap nothing.
    std::vector<float> cx_, cy_, cz_, hx_, hy_, hz_;
};

}  // namespace gb
