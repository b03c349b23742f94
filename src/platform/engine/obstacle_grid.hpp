#pragma once
// The level footprints (x, z) of obstacles sorted into square cells, for the
// small areas a character's move asks about: each cell keeps, in increasing
// index order, every entry whose footprint comes within kReach of the cell,
// so an area no wider than 2 * kReach is answered with one cell's list as it
// stands. Wider areas, and footprints that are not finite, go to a
// BoundsGrid. Either way an answer lists every entry whose footprint may
// overlap the area's, increasing; it may list more, never fewer.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/bounds_grid.hpp"
#include "platform/engine/colliders.hpp"

namespace gb {

class ObstacleGrid {
public:
    static constexpr float kReach = 1.5f;

    // Sorts entries 0..footprints.size()-1. A negative half counts at its
    // size (what such an entry can block lies inside it).
    void build(std::span<const OrientedBox> footprints);
    // The candidates for `area`; valid until the next call.
    std::span<const std::uint32_t> near(const OrientedBox& area);

private:
    int cell_x(float x) const;
    int cell_z(float z) const;

    BoundsGrid wide_;
    std::vector<OrientedBox> spans_;  // the footprints with their halves made positive
    std::vector<std::uint32_t> wide_out_;
    bool cells_ = false;  // false: every area goes to wide_
    float min_x_ = 0, min_z_ = 0, per_cell_ = 1;
    int width_ = 0, depth_ = 0;
    std::vector<std::uint32_t> starts_;  // per cell, into items_ (one more than cells)
    std::vector<std::uint32_t> items_;
};

}  // namespace gb
