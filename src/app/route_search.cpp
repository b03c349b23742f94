#include "app/route_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace gb::app {

namespace {
constexpr float kUnreached = 1e30f;
}

float cell_distance(int dx, int dz) {
    // dx * dx + dz * dz is exact in a float for any grid that fits in memory.
    return std::sqrt(static_cast<float>(dx * dx + dz * dz));
}

RouteSearch::Key RouteSearch::key_of(float estimate, int cell) {
    std::uint32_t bits;
    std::memcpy(&bits, &estimate, sizeof bits);
    return (static_cast<Key>(bits) << 32) | static_cast<std::uint32_t>(cell);
}

float RouteSearch::estimate_of(Key key) {
    const auto bits = static_cast<std::uint32_t>(key >> 32);
    float estimate;
    std::memcpy(&estimate, &bits, sizeof estimate);
    return estimate;
}

void RouteSearch::push(Key key) {
    open_.push_back(key);
    std::push_heap(open_.begin(), open_.end(), std::greater<>());
}

RouteSearch::Key RouteSearch::pop() {
    std::pop_heap(open_.begin(), open_.end(), std::greater<>());
    const Key top = open_.back();
    open_.pop_back();
    return top;
}

std::vector<Vec3> RouteSearch::route(const RouteGrid& grid, const Vec3& from, const Vec3& to) {
    auto [sx, sz] = grid.cell_of(from);
    auto [gx, gz] = grid.cell_of(to);
    const int w = grid.width;
    const auto index = [w](int x, int z) { return z * w + x; };
    const std::size_t n = grid.blocked.size();
    if (sx < 0 || sz < 0 || sx >= grid.width || sz >= grid.depth) return {};
    if (cost_.size() != n) {
        cost_.assign(n, kUnreached);
        came_.assign(n, -1);
        queued_.assign(n, 0);
    }
    const auto set_cost = [&](int at, float c, int parent, float estimate) {
        const auto i = static_cast<std::size_t>(at);
        if (cost_[i] == kUnreached) touched_.push_back(at);
        cost_[i] = c;
        came_[i] = parent;
        queued_[i] = estimate;
    };
    // A target inside a wall (an exit in a wall line) is met from the nearest
    // free cell that can be reached; the search then covers the whole grid.
    const bool target_in_wall = grid.is_blocked(gx, gz);
    open_.clear();
    set_cost(index(sx, sz), 0, -1, 0);
    push(key_of(0, index(sx, sz)));
    int goal = index(gx, gz);
    while (!open_.empty()) {
        const Key item = pop();
        const int current = cell_in(item);
        // A cell queued again at a lower estimate was taken from the queue
        // before this entry; taking it again would change nothing.
        if (estimate_of(item) != queued_[static_cast<std::size_t>(current)]) continue;
        if (current == goal && !target_in_wall) break;
        const int cx = current % w, cz = current / w;
        const float here = cost_[static_cast<std::size_t>(current)];
        // Away from the grid's edge every neighbour is on the grid: no bounds to check.
        const bool inside = cx > 0 && cz > 0 && cx < w - 1 && cz < grid.depth - 1;
        const unsigned char* cells = grid.blocked.data();
        const auto blocked = [&](int x, int z) {
            return inside ? cells[static_cast<std::size_t>(z * w + x)] != 0 : grid.is_blocked(x, z);
        };
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dz == 0) || blocked(cx + dx, cz + dz)) continue;
                // No cutting corners past a wall.
                if (dx != 0 && dz != 0 && (blocked(cx + dx, cz) || blocked(cx, cz + dz))) continue;
                const int next = index(cx + dx, cz + dz);
                const float step = (dx != 0 && dz != 0) ? 1.4142f : 1.0f;
                const float c = here + step;
                if (c >= cost_[static_cast<std::size_t>(next)]) continue;
                const float h = target_in_wall ? 0.0f : cell_distance(gx - (cx + dx), gz - (cz + dz));
                set_cost(next, c, current, c + h);
                push(key_of(c + h, next));
            }
        }
    }
    if (target_in_wall) {
        int best = -1;
        float best_distance = 5.0f;
        for (int z = std::max(0, gz - 5); z <= std::min(grid.depth - 1, gz + 5); ++z) {
            for (int x = std::max(0, gx - 5); x <= std::min(grid.width - 1, gx + 5); ++x) {
                const int at = index(x, z);
                if (cost_[static_cast<std::size_t>(at)] >= 1e29f) continue;
                const float d = cell_distance(x - gx, z - gz);
                if (d < best_distance) {
                    best_distance = d;
                    best = at;
                }
            }
        }
        goal = best;
    }
    std::vector<Vec3> points;
    if (goal >= 0 && (goal == index(sx, sz) || came_[static_cast<std::size_t>(goal)] >= 0)) {
        for (int at = goal; at >= 0 && at != index(sx, sz); at = came_[static_cast<std::size_t>(at)]) {
            points.push_back(grid.middle_of(at));
        }
        std::reverse(points.begin(), points.end());
    }
    // Leave every cell unreached for the next search.
    for (const int at : touched_) {
        cost_[static_cast<std::size_t>(at)] = kUnreached;
        came_[static_cast<std::size_t>(at)] = -1;
    }
    touched_.clear();
    return points;
}

}  // namespace gb::app
