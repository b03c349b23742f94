#include "platform/engine/scan_sharing.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gb {

void BoundsCover::clear() {
    boxes_ = 0;
    std::fill(std::begin(lo_), std::end(lo_), std::numeric_limits<float>::infinity());
    std::fill(std::begin(hi_), std::end(hi_), -std::numeric_limits<float>::infinity());
}

bool BoundsCover::add(const OrientedBox& box) {
    constexpr float kMost = std::numeric_limits<float>::max();
#if defined(__SSE2__)
    // Finite values and half sizes of at least zero; not-a-number fails.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 most = _mm_set1_ps(kMost);
    const __m128 c = _mm_setr_ps(box.center.x, box.center.y, box.center.z, 0);
    const __m128 h = _mm_setr_ps(box.half.x, box.half.y, box.half.z, 0);
    const __m128 usable = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(c, magnitude), most),
                                     _mm_and_ps(_mm_cmpge_ps(h, _mm_setzero_ps()), _mm_cmple_ps(h, most)));
    if (_mm_movemask_ps(usable) != 15) return false;
    _mm_store_ps(lo_, _mm_min_ps(_mm_load_ps(lo_), _mm_sub_ps(c, h)));
    _mm_store_ps(hi_, _mm_max_ps(_mm_load_ps(hi_), _mm_add_ps(c, h)));
#else
    const PackedBounds b(box);
    for (int a = 0; a < 3; ++a)
        if (!(std::abs(b.center[a]) <= kMost && b.half[a] >= 0 && b.half[a] <= kMost)) return false;
    for (int a = 0; a < 3; ++a) {
        lo_[a] = std::min(lo_[a], b.center[a] - b.half[a]);
        hi_[a] = std::max(hi_[a], b.center[a] + b.half[a]);
    }
#endif
    ++boxes_;
    return true;
}

bool BoundsCover::cover(float largest_half, OrientedBox& out) const {
    // bounds_overlap() rounds each of its two operations by at most one
    // part in 2^24 of their results, which for a box that meets an entry
    // are below its half size and the entry's. A cover that holds every box
    // with a margin of 8 such parts of its own and the largest entry's half
    // sizes meets every entry one of the boxes meets. Entries with infinite
    // sizes or centres meet a cover just as they meet any box of finite
    // values. Entries so large that the margin could overflow, and boxes
    // whose ends do, are left to each box's own scan.
    if (boxes_ == 0 || !(largest_half <= 1e36f)) return false;
    constexpr double kPart = 1.0 / (1 << 24);
    float* centre[3] = {&out.center.x, &out.center.y, &out.center.z};
    float* half[3] = {&out.half.x, &out.half.y, &out.half.z};
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(lo_[a]) || !std::isfinite(hi_[a])) return false;
        const double lo = lo_[a], hi = hi_[a];
        const float c = static_cast<float>((lo + hi) * 0.5);
        const double reach = std::max(hi - c, c - lo);
        // The last two terms cover the rounding of the ends in add() and
        // results that fall below the normal range.
        const double margin = 8 * kPart * (reach + largest_half) + 4 * kPart * (std::abs(lo) + std::abs(hi)) + 1e-30;
        const double widened = (reach + margin) * (1 + 4 * kPart);  // more than rounding to float takes off
        if (!(widened < 1e38)) return false;  // beyond what a float holds
        *centre[a] = c;
        *half[a] = static_cast<float>(widened);
    }
    return true;
}

void ScanSharing::group(std::span<const OrientedBox> bounds, std::span<const char> skip) {
    used_ = 0;
    if (bounds.size() < kShareFrom) {
        group_of_.clear();
        return;
    }
    group_of_.assign(bounds.size(), -1);
    // Room for twice the movers, so that probes stay short.
    const std::size_t room = std::max<std::size_t>(64, std::bit_ceil(2 * bounds.size()));
    if (slots_.size() != room || ++stamp_ == 0) {
        slots_.assign(room, Slot{});
        stamp_ = 1;
    }
    for (std::size_t m = 0; m < bounds.size(); ++m) {
        if (skip[m]) continue;
        const Vec3& c = bounds[m].center;
        if (!(std::abs(c.x) < kFar && std::abs(c.z) < kFar)) continue;  // not-a-number too
        // Truncating a positive value floors it, without a call.
        const auto ix = static_cast<std::uint32_t>(c.x * (1 / kCell) + kFar);
        const auto iz = static_cast<std::uint32_t>(c.z * (1 / kCell) + kFar);
        std::int32_t index;
        Group& g = group_of_cell((std::uint64_t{ix} << 32) | iz, index);
        if (g.cover.add(bounds[m])) group_of_[m] = index;
    }
}

ScanSharing::Group& ScanSharing::group_of_cell(std::uint64_t cell, std::int32_t& index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((cell * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    for (;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.stamp != stamp_) break;  // a cell not seen this step
        if (slot.cell == cell) {
            index = slot.group;
            return groups_[static_cast<std::size_t>(index)];
        }
    }
    if (used_ == groups_.size()) groups_.emplace_back();
    Group& g = groups_[used_];
    g.cover.clear();
    g.taken = 0;
    index = static_cast<std::int32_t>(used_++);
    slots_[i] = {cell, stamp_, index};
    return g;
}

bool ScanSharing::shared_scan(const BoundsScan& scan, std::int32_t index,
                              std::span<const std::uint32_t>& out) {
    Group& g = groups_[static_cast<std::size_t>(index)];
    if (g.taken == 0 && g.cover.boxes() >= 2) {
        OrientedBox cover;
        g.taken = g.cover.cover(scan.largest_half(), cover) ? 1 : -1;
        if (g.taken > 0) scan.overlapping(cover, g.entries);
    }
    out = g.entries;
    return g.taken > 0;
}

}  // namespace gb
