#include "platform/engine/obstacle_grid.hpp"

#include <cmath>
#include <limits>

namespace gb {

namespace {

constexpr double kFirstCell = 1.0;  // metres; grown until the cells and lists fit
constexpr double kMaxSide = 4096;   // cells along one side

bool usable(const OrientedBox& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.z) && std::isfinite(b.half.x) &&
           std::isfinite(b.half.z);
}

// Any index that never decreases along the axis will do: entries and areas
// are placed by the same one.
int index(float at, float min, float per_cell, int cells) {
    const float f = (at - min) * per_cell;
    if (!(f > 0)) return 0;
    return f < static_cast<float>(cells - 1) ? static_cast<int>(f) : cells - 1;
}

// Room for rounding in the footprint's ends, far above what it can be.
float pad(float center, float half) {
    return 1e-4f * (std::abs(center) + half + ObstacleGrid::kReach + 1);
}

}  // namespace

int ObstacleGrid::cell_x(float x) const {
    return index(x, min_x_, per_cell_, width_);
}

int ObstacleGrid::cell_z(float z) const {
    return index(z, min_z_, per_cell_, depth_);
}

void ObstacleGrid::build(std::span<const OrientedBox> footprints) {
    spans_.assign(footprints.begin(), footprints.end());
    for (OrientedBox& b : spans_) {
        b.half.x = std::abs(b.half.x);
        b.half.z = std::abs(b.half.z);
    }
    wide_.build(spans_);
    cells_ = false;
    if (spans_.empty()) return;
    float lo_x = std::numeric_limits<float>::infinity(), lo_z = lo_x;
    float hi_x = -lo_x, hi_z = -lo_x;
    for (const OrientedBox& b : spans_) {
        if (!usable(b)) return;  // listed for every area: the wide grid does that
        lo_x = std::min(lo_x, b.center.x - b.half.x);
        hi_x = std::max(hi_x, b.center.x + b.half.x);
        lo_z = std::min(lo_z, b.center.z - b.half.z);
        hi_z = std::max(hi_z, b.center.z + b.half.z);
    }
    if (!std::isfinite(hi_x - lo_x) || !std::isfinite(hi_z - lo_z)) return;
    const double n = static_cast<double>(spans_.size());
    const double most_cells = 64 * n + 4096, most_items = 32 * n + 4096;
    const float r = kReach;
    struct Span {
        int x0, z0, x1, z1;
    };
    auto span_of = [&](const OrientedBox& b) {
        const float px = pad(b.center.x, b.half.x), pz = pad(b.center.z, b.half.z);
        return Span{cell_x(b.center.x - b.half.x - r - px), cell_z(b.center.z - b.half.z - r - pz),
                    cell_x(b.center.x + b.half.x + r + px), cell_z(b.center.z + b.half.z + r + pz)};
    };
    min_x_ = lo_x;
    min_z_ = lo_z;
    bool fits = false;
    double cell = kFirstCell;
    for (int attempt = 0; attempt < 64 && !fits; ++attempt, cell *= 1.5) {
        const double w = std::floor((static_cast<double>(hi_x) - lo_x) / cell) + 1;
        const double d = std::floor((static_cast<double>(hi_z) - lo_z) / cell) + 1;
        if (w * d > most_cells || w > kMaxSide || d > kMaxSide) continue;
        width_ = static_cast<int>(w);
        depth_ = static_cast<int>(d);
        per_cell_ = static_cast<float>(1 / cell);
        double items = 0;
        for (const OrientedBox& b : spans_) {
            const Span s = span_of(b);
            items += static_cast<double>(s.x1 - s.x0 + 1) * static_cast<double>(s.z1 - s.z0 + 1);
        }
        fits = items <= most_items;
    }
    if (!fits) return;
    const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(depth_);
    starts_.assign(cells + 1, 0);
    for (const OrientedBox& b : spans_) {
        const Span s = span_of(b);
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x)
                ++starts_[static_cast<std::size_t>(z * width_ + x) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) starts_[c + 1] += starts_[c];
    items_.resize(starts_[cells]);
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    // Entries go in by increasing index, so each cell lists them increasing.
    for (std::uint32_t i = 0; i < spans_.size(); ++i) {
        const Span s = span_of(spans_[i]);
        for (int z = s.z0; z <= s.z1; ++z)
            for (int x = s.x0; x <= s.x1; ++x)
                items_[fill[static_cast<std::size_t>(z * width_ + x)]++] = i;
    }
    cells_ = true;
}

std::span<const std::uint32_t> ObstacleGrid::near(const OrientedBox& area) {
    if (cells_ && usable(area)) {
        const float hx = std::abs(area.half.x), hz = std::abs(area.half.z);
        // Every entry meeting the area meets [x0 + r, x1 - r] widened by r,
        // so it is listed in each cell from cell_x(x1 - r) to cell_x(x0 + r).
        const int x = cell_x(area.center.x - hx + kReach);
        const int z = cell_z(area.center.z - hz + kReach);
        if (cell_x(area.center.x + hx - kReach) <= x && cell_z(area.center.z + hz - kReach) <= z) {
            const std::size_t c = static_cast<std::size_t>(z * width_ + x);
            return {items_.data() + starts_[c], items_.data() + starts_[c + 1]};
        }
    }
    wide_.candidates(area, wide_out_);
    return wide_out_;
}

}  // namespace gb
