// The route search against a plain A* (fresh buffers, a queue of (estimate,
// cell) pairs, every queued entry expanded, std::hypot as the estimate) on
// generated grids: walls, rooms with gaps, open fields, targets in walls and
// off the grid. Both must give the same cells for every start and target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <random>

#include "app/route_search.hpp"

namespace gb::app {
namespace {

// Returns the middles of the cells after the start, in walking order and with the goal last. An
// empty result means a start off the grid, no way to the target, or a start that is already the
// goal cell.
std::vector<Vec3> plain_route(const RouteGrid& grid, const Vec3& from, const Vec3& to) {
    auto [sx, sz] = grid.cell_of(from);
    auto [gx, gz] = grid.cell_of(to);
    const int w = grid.width;
    const auto index = [w](int x, int z) { return z * w + x; };
    const std::size_t n = grid.blocked.size();
    // A start off the grid has no slot in the cost buffer. A start inside a blocked cell is let
    // through, since just its bounds are checked here.
    if (sx < 0 || sz < 0 || sx >= grid.width || sz >= grid.depth) return {};
    const bool target_in_wall = grid.is_blocked(gx, gz);
    // A cost of 1e30 marks a cell not reached yet; the choice of a substitute goal below tests for
    // it with 1e29.
    std::vector<float> cost(n, 1e30f);
    std::vector<int> came(n, -1);
    using Item = std::pair<float, int>;
    // With std::greater the smallest pair is on top, so equal estimates are settled by the lower
    // cell index. That order can decide which of two equally long routes wins, and the test
    // compares routes cell by cell.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    cost[static_cast<std::size_t>(index(sx, sz))] = 0;
    open.push({0, index(sx, sz)});
    int goal = index(gx, gz);
    while (!open.empty()) {
        const int current = open.top().second;
        open.pop();
        // The search stops when the goal is taken from the queue, not when it is first reached, as
        // a cheaper way may still turn up in between. For a target in a wall it runs until the
        // queue is empty.
        if (current == goal && !target_in_wall) break;
        const int cx = current % w, cz = current / w;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dz == 0) || grid.is_blocked(cx + dx, cz + dz)) continue;
                // A diagonal step needs both cells beside it free: going from (1, 1) to (2, 2)
                // requires (2, 1) and (1, 2) to be open.
                if (dx != 0 && dz != 0 &&
                    (grid.is_blocked(cx + dx, cz) || grid.is_blocked(cx, cz + dz)))
                    continue;
                const int next = index(cx + dx, cz + dz);
                const float step = (dx != 0 && dz != 0) ? 1.4142f : 1.0f;
                const float c = cost[static_cast<std::size_t>(current)] + step;
                // An equal cost keeps the earlier predecessor. A cell may be queued more than
                // once, and a late entry does no harm because it expands with the current cost and
                // not with the one it was queued for.
                if (c >= cost[static_cast<std::size_t>(next)]) continue;
                cost[static_cast<std::size_t>(next)] = c;
                came[static_cast<std::size_t>(next)] = current;
                // With a zero estimate the queue orders cells by cost alone, because a target in a
                // wall has no reachable goal cell to aim at.
                const float h = target_in_wall ? 0.0f
                                               : std::hypot(static_cast<float>(gx - (cx + dx)),
                                                            static_cast<float>(gz - (cz + dz)));
                open.push({c + h, next});
            }
        }
    }
    if (target_in_wall) {
        int best = -1;
        // The comparison below is strict, so a substitute must be nearer than 5 cells: an offset
        // of (3, 4) is exactly 5 and is refused, while (3, 3) at about 4.24 is accepted. On a tie
        // the first cell in row order stays.
        float best_distance = 5.0f;
        // Clamping keeps the window inside the grid. For a target far outside, the range is empty
        // and no substitute is found: at width 20 and gx 30, x would run from 25 to 19.
        for (int z = std::max(0, gz - 5); z <= std::min(grid.depth - 1, gz + 5); ++z) {
            for (int x = std::max(0, gx - 5); x <= std::min(grid.width - 1, gx + 5); ++x) {
                const int at = index(x, z);
                if (cost[static_cast<std::size_t>(at)] >= 1e29f) continue;
                const float d = std::hypot(static_cast<float>(x - gx), static_cast<float>(z - gz));
                if (d < best_distance) {
                    best_distance = d;
                    best = at;
                }
            }
        }
        if (best < 0) return {};
        goal = best;
    }
    // The start has no predecessor either, so it must be told apart from a goal that was never
    // reached.
    if (goal != index(sx, sz) && came[static_cast<std::size_t>(goal)] < 0) return {};
    std::vector<Vec3> points;
    for (int at = goal; at >= 0 && at != index(sx, sz); at = came[static_cast<std::size_t>(at)]) {
        points.push_back(grid.middle_of(at));
    }
    std::reverse(points.begin(), points.end());
    return points;
}

// Grids of several kinds: `kind` 0 scattered blocks, 1 rooms with doorways,
// 2 long walls with gaps, 3 nearly open.
RouteGrid generated_grid(std::mt19937& rng, int kind) {
    // The order of the random draws is part of the test: adding, removing or moving one changes
    // this grid and all that follow from the same seed.
    RouteGrid g;
    std::uniform_int_distribution<int> size(8, 70);
    g.width = size(rng);
    g.depth = size(rng);
    g.cell = std::uniform_int_distribution<int>(0, 1)(rng) ? 1.0f : 0.5f;
    g.min_x = std::uniform_real_distribution<float>(-40, 10)(rng);
    g.min_z = std::uniform_real_distribution<float>(-40, 10)(rng);
    g.blocked.assign(static_cast<std::size_t>(g.width * g.depth), 0);
    auto block = [&](int x, int z) {
        if (x >= 0 && z >= 0 && x < g.width && z < g.depth)
            g.blocked[static_cast<std::size_t>(z * g.width + x)] = 1;
    };
    std::uniform_real_distribution<double> unit(0, 1);
    switch (kind) {
        case 0:
            for (auto& b : g.blocked) b = unit(rng) < 0.3 ? 1 : 0;
            break;
        case 1:
            // Each cell on a wall line has a 12% chance to stay open, which makes the doorways. A
            // number is drawn for wall cells alone, since the condition stops early for the
            // others.
            for (int z = 0; z < g.depth; ++z)
                for (int x = 0; x < g.width; ++x)
                    if ((x % 9 == 0 || z % 7 == 0) && unit(rng) > 0.12) block(x, z);
            break;
        case 2:
            // Each wall spans the whole depth except the cells within one of `gap`: a gap at 10
            // opens 9, 10 and 11, and a gap at 0 opens just 0 and 1.
            for (int wall = 0; wall < 6; ++wall) {
                const int at = std::uniform_int_distribution<int>(0, g.width - 1)(rng);
                const int gap = std::uniform_int_distribution<int>(0, g.depth - 1)(rng);
                for (int z = 0; z < g.depth; ++z)
                    if (std::abs(z - gap) > 1) block(at, z);
            }
            break;
        default:
            for (auto& b : g.blocked) b = unit(rng) < 0.04 ? 1 : 0;
            break;
    }
    return g;
}

// A positive margin widens the range on all four sides, so the point may fall off the grid. The
// braces in the return evaluate left to right, so x is drawn before z.
Vec3 point_in(std::mt19937& rng, const RouteGrid& g, float margin) {
    std::uniform_real_distribution<float> x(g.min_x - margin,
                                            g.min_x + static_cast<float>(g.width) * g.cell + margin);
    std::uniform_real_distribution<float> z(g.min_z - margin,
                                            g.min_z + static_cast<float>(g.depth) * g.cell + margin);
    return {x(rng), 0, z(rng)};
}

TEST(RouteSearch, GivesThePlainSearchsRoutesOnGeneratedGrids) {
    std::mt19937 rng(17);
    // Grid sizes change from round to round, so anything left over from an earlier grid would show
    // up as a different route.
    RouteSearch search;  // one search for all, as the autopilot keeps it
    int found = 0, none = 0, in_wall = 0;
    for (int grid_number = 0; grid_number < 160; ++grid_number) {
        const RouteGrid grid = generated_grid(rng, grid_number % 4);
        for (int trip = 0; trip < 25; ++trip) {
            // Every fifth start and every seventh target may lie up to 3 units off the grid; trip
            // 0 allows both at once.
            const Vec3 from = point_in(rng, grid, trip % 5 == 0 ? 3.0f : 0.0f);
            const Vec3 to = point_in(rng, grid, trip % 7 == 0 ? 3.0f : 0.0f);
            const std::vector<Vec3> expected = plain_route(grid, from, to);
            const std::vector<Vec3> got = search.route(grid, from, to);
            // The sizes must match before the loop, which indexes `expected` by the length of
            // `got`.
            ASSERT_EQ(got.size(), expected.size()) << "grid " << grid_number << ", trip " << trip;
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].x, expected[i].x) << "grid " << grid_number << ", trip " << trip;
                ASSERT_EQ(got[i].z, expected[i].z) << "grid " << grid_number << ", trip " << trip;
            }
            const auto [gx, gz] = grid.cell_of(to);
            if (grid.is_blocked(gx, gz)) ++in_wall;
            (expected.empty() ? none : found) += 1;
        }
    }
    // The generated trips cover routes, no way at all and targets in walls.
    EXPECT_GT(found, 1000);
    // Empty results also include trips that start off the grid or end in their own start cell.
    EXPECT_GT(none, 100);
    EXPECT_GT(in_wall, 300);
}

TEST(RouteSearch, TheCellDistanceIsStdHypotForEveryWholeOffsetOfAGrid) {
    for (int dz = -600; dz <= 600; ++dz) {
        for (int dx = -600; dx <= 600; ++dx) {
            // The comparison is exact on purpose: a difference in the last bit could reorder two
            // queue entries and so change the route.
            ASSERT_EQ(cell_distance(dx, dz),
                      std::hypot(static_cast<float>(dx), static_cast<float>(dz)))
                << dx << ", " << dz;
        }
    }
}

TEST(RouteSearch, WalksAroundAWallAndNeverCutsACorner) {
    RouteGrid g;
    g.width = 5;
    g.depth = 5;
    g.blocked.assign(25, 0);
    for (int z = 0; z < 4; ++z) g.blocked[static_cast<std::size_t>(z * 5 + 2)] = 1;  // a wall at x 2, open at z 4
    RouteSearch search;
    const std::vector<Vec3> path = search.route(g, {0.5f, 0, 0.5f}, {4.5f, 0, 0.5f});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back().x, 4.5f);
    EXPECT_EQ(path.back().z, 0.5f);
    Vec3 at{0.5f, 0, 0.5f};
    for (const Vec3& p : path) {
        // Cutting off the fraction gives the cell only while cells are one unit wide and the grid
        // begins at 0, which the expected end point (4.5, 0.5) for cell (4, 0) relies on as well.
        const int x = static_cast<int>(p.x), z = static_cast<int>(p.z);
        EXPECT_FALSE(g.is_blocked(x, z));
        const int px = static_cast<int>(at.x), pz = static_cast<int>(at.z);
        EXPECT_LE(std::abs(x - px), 1);
        EXPECT_LE(std::abs(z - pz), 1);
        if (x != px && z != pz) {
            EXPECT_FALSE(g.is_blocked(x, pz) || g.is_blocked(px, z));
        }
        at = p;
    }
    // Through the gap: the route reaches row 4.
    EXPECT_TRUE(std::any_of(path.begin(), path.end(), [](const Vec3& p) { return p.z > 4; }));
}

}  // namespace
}  // namespace gb::app
