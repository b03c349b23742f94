#include "platform/engine/bounds_scan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gb {

namespace {

constexpr std::size_t kLanes = 4;  // entries tested at once

// The coordinates of one query, with the entries' arrays.
struct Query {
    float ax, ay, az, hx, hy, hz;
    const float *cx, *cy, *cz, *ex, *ey, *ez;
};

// bounds_overlap(box, entry) for entries i..i+3, as bits 0..3: each term
// is the scalar test's own operation on the same values, so the answers
// are the same to the bit (not-a-number compares false either way).
#if defined(__SSE2__)
struct Lanes {
    __m128 ax, ay, az, hx, hy, hz, magnitude;
    explicit Lanes(const Query& q)
        : ax(_mm_set1_ps(q.ax)), ay(_mm_set1_ps(q.ay)), az(_mm_set1_ps(q.az)),
          hx(_mm_set1_ps(q.hx)), hy(_mm_set1_ps(q.hy)), hz(_mm_set1_ps(q.hz)),
          magnitude(_mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))) {}
};

inline unsigned block_hits(const Query& q, const Lanes& l, std::size_t i) {
    const auto axis = [&](__m128 a, __m128 h, const float* c, const float* e) {
        const __m128 apart = _mm_and_ps(_mm_sub_ps(a, _mm_loadu_ps(c + i)), l.magnitude);
        return _mm_cmple_ps(apart, _mm_add_ps(h, _mm_loadu_ps(e + i)));
    };
    // Most entries are apart along x already; the other axes only for those
    // that are not.
    const __m128 x = axis(l.ax, l.hx, q.cx, q.ex);
    if (_mm_movemask_ps(x) == 0) return 0;
    const __m128 hit = _mm_and_ps(_mm_and_ps(x, axis(l.az, l.hz, q.cz, q.ez)), axis(l.ay, l.hy, q.cy, q.ey));
    return static_cast<unsigned>(_mm_movemask_ps(hit));
}
#else
struct Lanes {
    explicit Lanes(const Query&) {}
};

inline unsigned block_hits(const Query& q, const Lanes&, std::size_t i) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < kLanes; ++k) {
        const std::size_t j = i + k;
        const bool hit = std::abs(q.ax - q.cx[j]) <= q.hx + q.ex[j] &&
                         std::abs(q.ay - q.cy[j]) <= q.hy + q.ey[j] &&
                         std::abs(q.az - q.cz[j]) <= q.hz + q.ez[j];
        bits |= static_cast<unsigned>(hit) << k;
    }
    return bits;
}
#endif

}  // namespace

void BoundsScan::assign(std::span<const OrientedBox> bounds) {
    count_ = bounds.size();
    largest_half_ = 0;
    const std::size_t padded = (count_ + kLanes - 1) / kLanes * kLanes;
    // A not-a-number centre fails every comparison: padding meets nothing.
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (auto* v : {&cx_, &cy_, &cz_, &hx_, &hy_, &hz_}) v->assign(padded, none);
    for (std::size_t i = 0; i < count_; ++i) set(i, bounds[i]);
}

void BoundsScan::overlapping(const OrientedBox& box, std::vector<std::uint32_t>& out) const {
    out.clear();
    const Query q{box.center.x, box.center.y, box.center.z, box.half.x, box.half.y, box.half.z,
                  cx_.data(),   cy_.data(),   cz_.data(),   hx_.data(),  hy_.data(),  hz_.data()};
    const Lanes lanes(q);
    const std::size_t padded = cx_.size();
    // The hits of 64 entries gathered in a word, then read back in order.
    for (std::size_t base = 0; base < padded; base += 64) {
        const std::size_t end = std::min(padded, base + 64);
        std::uint64_t bits = 0;
        for (std::size_t i = base; i < end; i += kLanes)
            bits |= std::uint64_t{block_hits(q, lanes, i)} << (i - base);
        while (bits) {
            out.push_back(static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(bits))));
            bits &= bits - 1;
        }
    }
}

}  // namespace gb
