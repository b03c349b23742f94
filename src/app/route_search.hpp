#pragma once
// The autopilot's route planning: A* over a grid of blocked and free cells
// (8 neighbours, no cutting corners past a wall, the straight-line distance
// as the estimate). A search keeps its buffers between searches: a route is
// planned about once a second, and filling a cost for every cell of a whole
// level each time cost more than the search itself.

#include <cstdint>
#include <vector>

#include "platform/engine/math.hpp"

namespace gb::app {

struct RouteGrid {
    float min_x = 0, min_z = 0;
    float cell = 1;  // world units per cell
    int width = 0, depth = 0;
    std::vector<unsigned char> blocked;  // row by row (z), width cells each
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
    struct Open {
        float estimate;  // cost so far plus the estimate to the goal
        int cell;
        float cost;      // cost so far when queued; larger than the cell's: superseded
    };
    // Smallest estimate first, then the lower cell: the order of the plain
    // search with (estimate, cell) pairs.
    static bool later(const Open& a, const Open& b) {
        return a.estimate > b.estimate || (a.estimate == b.estimate && a.cell > b.cell);
    }
    void push(const Open& item);
    Open pop();

    std::vector<float> cost_;    // every cell 1e30 between searches
    std::vector<int> came_;      // every cell -1 between searches
    std::vector<int> touched_;   // cells given a cost in this search
    std::vector<Open> open_;
};

}  // namespace gb::app
