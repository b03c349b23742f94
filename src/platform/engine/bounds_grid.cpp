#include "platform/engine/bounds_grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace gb {

namespace {

constexpr int kMaxCellsPerEntry = 16;   // more: listed for every query
constexpr int kMaxCellsPerQuery = 64;   // more: every entry is a candidate
constexpr double kMaxSide = 4096;       // cells along one side

bool usable(const OrientedBox& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.z) && std::isfinite(b.half.x) &&
           std::isfinite(b.half.z);
}

int cell_count(int x0, int z0, int x1, int z1) {
    return (x1 - x0 + 1) * (z1 - z0 + 1);
}

}  // namespace

bool BoundsGrid::span_of(const OrientedBox& box, Span& span) const {
    if (!usable(box)) return false;
    const float pad_x = 1e-4f * (std::abs(box.center.x) + std::abs(box.half.x) + 1);
    const float pad_z = 1e-4f * (std::abs(box.center.z) + std::abs(box.half.z) + 1);
    // Any index that never decreases along the axis will do, as entries and
    // queries are placed by the same one: overlapping extents share a cell.
    const auto index = [this](float at, float min, int cells) {
        const float f = (at - min) * per_cell_;
        if (!(f > 0)) return 0;
        return f < static_cast<float>(cells - 1) ? static_cast<int>(f) : cells - 1;
    };
    span.x0 = index(box.center.x - box.half.x - pad_x, origin_x_, width_);
    span.x1 = index(box.center.x + box.half.x + pad_x, origin_x_, width_);
    span.z0 = index(box.center.z - box.half.z - pad_z, origin_z_, depth_);
    span.z1 = index(box.center.z + box.half.z + pad_z, origin_z_, depth_);
    span.outside = box.center.x - box.half.x - 2 * pad_x > max_x_ ||
                   box.center.x + box.half.x + 2 * pad_x < min_x_ ||
                   box.center.z - box.half.z - 2 * pad_z > max_z_ ||
                   box.center.z + box.half.z + 2 * pad_z < min_z_;
    return true;
}

void BoundsGrid::build(std::span<const OrientedBox> bounds, std::uint32_t spare) {
    ++layouts_;
    marks_valid_ = false;
    count_ = bounds.size();
    everywhere_.clear();
    items_.clear();
    spans_.assign(count_, Span{-1, 0, 0, 0});
    marks_.assign((count_ + 63) / 64, 0);
    float lo_x = std::numeric_limits<float>::infinity(), lo_z = lo_x;
    float hi_x = -lo_x, hi_z = -lo_x;
    double size_sum = 0;
    std::size_t finite = 0;
    for (const OrientedBox& b : bounds) {
        if (!usable(b)) continue;
        lo_x = std::min(lo_x, b.center.x - b.half.x);
        hi_x = std::max(hi_x, b.center.x + b.half.x);
        lo_z = std::min(lo_z, b.center.z - b.half.z);
        hi_z = std::max(hi_z, b.center.z + b.half.z);
        size_sum += 2.0 * std::max(std::abs(b.half.x), std::abs(b.half.z));
        ++finite;
    }
    width_ = depth_ = 0;
    if (finite == 0 || !std::isfinite(hi_x - lo_x) || !std::isfinite(hi_z - lo_z)) {
        for (std::uint32_t i = 0; i < count_; ++i) everywhere_.push_back(i);
        return;
    }
    // Cells twice the size of an average entry: an entry or a query of that
    // size covers one to four cells, so few entries are met more than once.
    double cell = std::max(0.25, 2 * size_sum / static_cast<double>(finite));
    const double most = 4.0 * static_cast<double>(finite) + 64;
    double w = 1, d = 1;
    for (int attempt = 0; attempt < 64; ++attempt) {
        w = std::floor((static_cast<double>(hi_x) - lo_x) / cell) + 1;
        d = std::floor((static_cast<double>(hi_z) - lo_z) / cell) + 1;
        if (w * d <= most && w <= kMaxSide && d <= kMaxSide) break;
        cell *= std::max(1.25, std::sqrt(w * d / most));
    }
    cell_ = static_cast<float>(cell);
    per_cell_ = 1 / cell_;
    origin_x_ = min_x_ = lo_x;
    origin_z_ = min_z_ = lo_z;
    max_x_ = hi_x;
    max_z_ = hi_z;
    width_ = static_cast<int>(std::min(w, kMaxSide));
    depth_ = static_cast<int>(std::min(d, kMaxSide));
    const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_);
    counts_.assign(cells, 0);
    for (std::uint32_t i = 0; i < count_; ++i) {
        Span s;
        if (!span_of(bounds[i], s) || cell_count(s.x0, s.z0, s.x1, s.z1) > kMaxCellsPerEntry) {
            everywhere_.push_back(i);
            continue;
        }
        spans_[i] = s;
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x) ++counts_[static_cast<std::size_t>(z * width_ + x)];
    }
    starts_.resize(cells + 1);
    starts_[0] = 0;
    for (std::size_t c = 0; c < cells; ++c) starts_[c + 1] = starts_[c] + counts_[c] + spare;
    items_.resize(starts_[cells]);
    fill_.assign(starts_.begin(), starts_.end() - 1);
    // Entries go in by increasing index, so each cell lists them increasing.
    for (std::uint32_t i = 0; i < count_; ++i) {
        const Span& s = spans_[i];
        if (s.x0 < 0) continue;
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x)
                items_[fill_[static_cast<std::size_t>(z * width_ + x)]++] = i;
    }
}

bool BoundsGrid::move(std::uint32_t entry, const OrientedBox& bounds) {
    marks_valid_ = false;
    if (width_ == 0 || entry >= count_) return false;
    Span& held = spans_[entry];
    Span s;
    if (held.x0 < 0 || !span_of(bounds, s) || cell_count(s.x0, s.z0, s.x1, s.z1) > kMaxCellsPerEntry)
        return false;
    // What the entries cover only grows, so a query found clear of it is.
    min_x_ = std::min(min_x_, bounds.center.x - bounds.half.x);
    max_x_ = std::max(max_x_, bounds.center.x + bounds.half.x);
    min_z_ = std::min(min_z_, bounds.center.z - bounds.half.z);
    max_z_ = std::max(max_z_, bounds.center.z + bounds.half.z);
    if (s.x0 == held.x0 && s.x1 == held.x1 && s.z0 == held.z0 && s.z1 == held.z1) return true;
    const auto inside = [](const Span& a, int x, int z) {
        return x >= a.x0 && x <= a.x1 && z >= a.z0 && z <= a.z1;
    };
    // Out of the cells it leaves, then into those it enters, keeping each
    // cell's list increasing.
    for (int z = held.z0; z <= held.z1; ++z) {
        for (int x = held.x0; x <= held.x1; ++x) {
            if (inside(s, x, z)) continue;
            const std::size_t c = static_cast<std::size_t>(z * width_ + x);
            std::uint32_t* first = items_.data() + starts_[c];
            std::uint32_t* end = first + counts_[c];
            std::uint32_t* at = std::lower_bound(first, end, entry);
            if (at == end || *at != entry) return false;  // never: it was listed here
            std::copy(at + 1, end, at);
            --counts_[c];
        }
    }
    for (int z = s.z0; z <= s.z1; ++z) {
        for (int x = s.x0; x <= s.x1; ++x) {
            if (inside(held, x, z)) continue;
            const std::size_t c = static_cast<std::size_t>(z * width_ + x);
            if (starts_[c] + counts_[c] == starts_[c + 1]) return false;  // no room left
            std::uint32_t* first = items_.data() + starts_[c];
            std::uint32_t* end = first + counts_[c];
            std::uint32_t* at = std::lower_bound(first, end, entry);
            std::copy_backward(at, end, end + 1);
            *at = entry;
            ++counts_[c];
        }
    }
    held = s;
    return true;
}

void BoundsGrid::mark_cells_of(std::span<const std::uint32_t> entries) {
    const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_);
    if (marked_round_.size() != cells || round_ == UINT32_MAX) {
        marked_round_.assign(cells, 0);
        round_ = 0;
    }
    ++round_;
    marks_valid_ = true;
    marked_everywhere_ = false;
    for (const std::uint32_t entry : entries) {
        if (entry >= count_) continue;
        const Span& s = spans_[entry];
        if (s.x0 < 0) {
            marked_everywhere_ = true;
            continue;
        }
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x) marked_round_[static_cast<std::size_t>(z * width_ + x)] = round_;
    }
}

bool BoundsGrid::may_meet_marked(const Span& span) const {
    if (!marks_valid_ || marked_everywhere_ || width_ == 0 ||
        cell_count(span.x0, span.z0, span.x1, span.z1) > kMaxCellsPerQuery) {
        return true;
    }
    for (int z = span.z0; z <= span.z1; ++z)
        for (int x = span.x0; x <= span.x1; ++x)
            if (marked_round_[static_cast<std::size_t>(z * width_ + x)] == round_) return true;
    return false;
}

void BoundsGrid::candidates(const OrientedBox& box, std::vector<std::uint32_t>& out) {
    out.clear();
    Span s;
    if (width_ == 0 || !span_of(box, s) || cell_count(s.x0, s.z0, s.x1, s.z1) > kMaxCellsPerQuery) {
        for (std::uint32_t i = 0; i < count_; ++i) out.push_back(i);
        return;
    }
    // A box clear of everything the cells hold meets only what is listed
    // everywhere (a query's own padding is counted twice, to be safe).
    if (s.outside) {
        out.assign(everywhere_.begin(), everywhere_.end());
        return;
    }
    // One cell and nothing listed everywhere: the cell's list, already in order.
    if (s.x0 == s.x1 && s.z0 == s.z1 && everywhere_.empty()) {
        const std::size_t c = static_cast<std::size_t>(s.z0 * width_ + s.x0);
        out.assign(items_.begin() + starts_[c], items_.begin() + starts_[c] + counts_[c]);
        return;
    }
    // Otherwise mark the entries met, and read the marks back in order:
    // each entry once, increasing, with no sorting.
    // A cell lists its entries increasing: its first and last bound the words.
    std::size_t lo = marks_.size(), hi = 0;
    const auto mark = [&](const std::uint32_t* first, const std::uint32_t* end) {
        if (first == end) return;
        lo = std::min<std::size_t>(lo, *first >> 6);
        hi = std::max<std::size_t>(hi, end[-1] >> 6);
        for (; first != end; ++first) marks_[*first >> 6] |= std::uint64_t{1} << (*first & 63);
    };
    for (int z = s.z0; z <= s.z1; ++z) {
        for (int x = s.x0; x <= s.x1; ++x) {
            const std::size_t c = static_cast<std::size_t>(z * width_ + x);
            mark(items_.data() + starts_[c], items_.data() + starts_[c] + counts_[c]);
        }
    }
    mark(everywhere_.data(), everywhere_.data() + everywhere_.size());
    for (std::size_t word = lo; word <= hi && word < marks_.size(); ++word) {
        std::uint64_t bits = marks_[word];
        marks_[word] = 0;
        while (bits) {
            out.push_back(static_cast<std::uint32_t>(word * 64 + std::countr_zero(bits)));
            bits &= bits - 1;
        }
    }
}

}  // namespace gb
