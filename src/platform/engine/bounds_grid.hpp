#pragma once
// World bounds sorted into square cells over the ground plane (x and z), so
// a box is tested against the bounds near it instead of every one. A query
// lists every entry whose bounds may overlap the box, in increasing index
// order; it may list more, never fewer. Entries spanning many cells, or
// with bounds that are not finite, are listed for every query. A grid built
// with room to spare can follow entries that move, cell by cell, instead of
// being built again.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/colliders.hpp"

namespace gb {

class BoundsGrid {
public:
    // Sorts entries 0..bounds.size()-1 into cells sized after the bounds,
    // leaving room for `spare` more entries in each cell.
    void build(std::span<const OrientedBox> bounds, std::uint32_t spare = 0);
    // Takes entry's new bounds; false when the grid cannot follow (a cell
    // is full, or the entry is or becomes one listed everywhere): the grid
    // is then to be built again before it is asked.
    bool move(std::uint32_t entry, const OrientedBox& bounds);
    // Fills `out` (cleared first) with the candidates for `box`, increasing.
    void candidates(const OrientedBox& box, std::vector<std::uint32_t>& out);

    struct Span {
        int x0, z0, x1, z1;
        bool outside = false;  // clear of every entry's cells, when worked out
    };
    // The cells a box covers, widened a little so that rounding in the
    // exact test can never overlap what the cells missed; false when the box
    // has no usable cells (not finite). Valid while layout() stays the same.
    bool span_of(const OrientedBox& box, Span& span) const;
    // Counts the times the cells were laid out anew (by build()).
    std::uint64_t layout() const { return layouts_; }
    // Marks the cells of these entries, in place of those marked before;
    // the marks hold until an entry moves or the grid is built again.
    void mark_cells_of(std::span<const std::uint32_t> entries);
    // Whether a box of this span may overlap a marked entry: false only
    // when none of its cells holds one, and none is listed everywhere.
    bool may_meet_marked(const Span& span) const;

private:
    std::size_t count_ = 0;
    float origin_x_ = 0, origin_z_ = 0, cell_ = 1, per_cell_ = 1;  // cell (0, 0) starts at the origin
    float min_x_ = 0, min_z_ = 0, max_x_ = 0, max_z_ = 0;  // what the entries cover, or more
    int width_ = 0, depth_ = 0;
    // Per cell, where its entries start in items_ (one more than cells) and
    // how many it holds; the rest up to the next cell's start is room.
    std::vector<std::uint32_t> starts_, counts_;
    std::vector<std::uint32_t> items_;
    std::vector<std::uint32_t> everywhere_;
    std::vector<Span> spans_;  // per entry; x0 < 0: listed everywhere
    std::vector<std::uint64_t> marks_;  // a bit per entry, all clear between queries
    std::vector<std::uint32_t> fill_;   // per cell, while building
    std::uint64_t layouts_ = 0;
    // Per cell, the round of mark_cells_of() that last marked it.
    std::vector<std::uint32_t> marked_round_;
    std::uint32_t round_ = 0;
    bool marks_valid_ = false;        // marked since the last build or move
    bool marked_everywhere_ = false;  // a marked entry is listed everywhere
};

}  // namespace gb
