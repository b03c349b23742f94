#pragma once
// The autopilot's route planning: A* over a grid of blocked and free cells
// (8 neighbours, no cutting corners past a wall, the straight-line distance
// as the estimate). A search keeps its buffers between searches: a route is
// planned about once a second, and filling a cost for every cell of a whole
// level each time cost more than the search itself.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/math.hpp"

namespace gb::app {

struct RouteGrid {
    float min_x = 0, min_z = 0;
    float cell = 1;  // world units per cell
    int width = 0, depth = 0;
    std::vector<unsigned char> blocked;  // row by row (z), width cells each
    // The cell (x, z) a point lies in; off the grid when outside 0..width, 0..depth.
    std::pair<int, int> cell_of(const Vec3& p) const {
        return {static_cast<int>(std::floor((p.x - min_x) / cell)),
                static_cast<int>(std::floor((p.z - min_z) / cell))};
    }
    // The middle of cell number `at` (z * width + x), on the ground (y 0).
    Vec3 middle_of(int at) const {
        return {min_x + (static_cast<float>(at % width) + 0.5f) * cell, 0,
                min_z + (static_cast<float>(at / width) + 0.5f) * cell};
    }
    // Cells outside the grid count as blocked.
    bool is_blocked(int x, int z) const {
        if (x < 0 || z < 0 || x >= width || z >= depth) return true;
        return blocked[static_cast<std::size_t>(z) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)] != 0;
    }
};

// The estimate between two cells: the same value std::hypot gives for whole
// cell offsets (both round the exact root of a whole number once), cheaper.
float cell_distance(int dx, int dz);

class RouteSearch {
public:
    // The middles of the cells from `from`'s cell (left out) to `to`'s, on
    // the ground (y 0); empty when there is no way or `from` is off the grid.
    // A target inside a wall is met at the nearest reached free cell within
    // 5 cells of it.
    std::vector<Vec3> route(const RouteGrid& grid, const Vec3& from, const Vec3& to);

private:
    // A queued cell as one number: the estimate's bits above the cell.
    // Estimates are never negative, and the bits of floats of one sign
    // order as the floats do, so the smallest key is the plain search's
    // next pair (smallest estimate, then lowest cell).
    using Key = std::uint64_t;
    static Key key_of(float estimate, int cell);
    static float estimate_of(Key key);
    static int cell_in(Key key) { return static_cast<int>(key & 0xffffffffu); }
    void push(Key key);
    Key pop();

    std::vector<float> cost_;    // every cell 1e30 between searches
    std::vector<int> came_;      // every cell -1 between searches
    std::vector<int> touched_;   // cells given a cost in this search
    std::vector<float> queued_;  // the estimate a cell was last queued with
    std::vector<Key> open_;      // a heap, smallest key on top
};

}  // namespace gb::app
