#pragma once
// World bounds sorted into square cells over the ground plane (x and z), so
// a box is tested against the bounds near it instead of every one. A query
// lists every entry whose bounds may overlap the box, in increasing index
// order; it may list more, never fewer. Entries spanning many cells, or
// with bounds that are not finite, are listed for every query.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/colliders.hpp"

namespace gb {

class BoundsGrid {
public:
    // Sorts entries 0..bounds.size()-1 into cells sized after the bounds.
    void build(std::span<const OrientedBox> bounds);
    // Fills `out` (cleared first) with the candidates for `box`, increasing.
    void candidates(const OrientedBox& box, std::vector<std::uint32_t>& out);

private:
    struct Span {
        int x0, z0, x1, z1;
        bool outside = false;  // clear of every entry's cells
    };
    // The cells a box covers, widened a little so that rounding in the
    // exact test can never overlap what the cells missed; false when the box
    // has no usable cells (not finite).
    bool span_of(const OrientedBox& box, Span& span) const;

    std::size_t count_ = 0;
    float min_x_ = 0, min_z_ = 0, cell_ = 1, per_cell_ = 1;
    float max_x_ = 0, max_z_ = 0;  // with min_x_, min_z_: what the entries cover
    int width_ = 0, depth_ = 0;
    std::vector<std::uint32_t> starts_;  // per cell, into items_ (one more than cells)
    std::vector<std::uint32_t> items_;
    std::vector<std::uint32_t> everywhere_;
    std::vector<Span> spans_;  // per entry; x0 < 0: listed everywhere
    std::vector<std::uint64_t> marks_;  // a bit per entry, all clear between queries
    std::vector<std::uint32_t> fill_;   // per cell, while building
};

}  // namespace gb
