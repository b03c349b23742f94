#include "app/route_search.hpp"

#include <algorithm>
#include <cmath>

namespace gb::app {

namespace {
constexpr float kUnreached = 1e30f;
}

float cell_distance(int dx, int dz) {
    // dx * dx + dz * dz is exact in a float for any grid that fits in memory.
    return std::sqrt(static_cast<float>(dx * dx + dz * dz));
}

void RouteSearch::push(const Open& item) {
    open_.push_back(item);
    std::push_heap(open_.begin(), open_.end(), later);
}

RouteSearch::Open RouteSearch::pop() {
    std::pop_heap(open_.begin(), open_.end(), later);
    const Open top = open_.back();
    open_.pop_back();
    return top;
}

std::vector<Vec3> RouteSearch::route(const RouteGrid& grid, const Vec3& from, const Vec3& to) {
    const float cell = grid.cell;
    const auto cell_of = [&](const Vec3& p) {
        return std::pair<int, int>{static_cast<int>(std::floor((p.x - grid.min_x) / cell)),
                                   static_cast<int>(std::floor((p.z - grid.min_z) / cell))};
    };
    auto [sx, sz] = cell_of(from);
    auto [gx, gz] = cell_of(to);
    const int w = grid.width;
    const auto index = [w](int x, int z) { return z * w + x; };
    const std::size_t n = grid.blocked.size();
    if (sx < 0 || sz < 0 || sx >= grid.width || sz >= grid.depth) return {};
    if (cost_.size() != n) {
        cost_.assign(n, kUnreached);
        came_.assign(n, -1);
    }
    const auto set_cost = [&](int at, float c, int parent) {
        const auto i = static_cast<std::size_t>(at);
        if (cost_[i] == kUnreached) touched_.push_back(at);
        cost_[i] = c;
        came_[i] = parent;
    };
    // A target inside a wall (an exit in a wall line) is met from the nearest
    // free cell that can be reached; the search then covers the whole grid.
    const bool target_in_wall = grid.is_blocked(gx, gz);
    open_.clear();
    set_cost(index(sx, sz), 0, -1);
    push({0, index(sx, sz), 0});
    int goal = index(gx, gz);
    while (!open_.empty()) {
        const Open item = pop();
        const int current = item.cell;
        // A cell queued again at a lower cost was taken from the queue
        // before this entry; taking it again would change nothing.
        if (item.cost != cost_[static_cast<std::size_t>(current)]) continue;
        if (current == goal && !target_in_wall) break;
        const int cx = current % w, cz = current / w;
        const float here = cost_[static_cast<std::size_t>(current)];
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dz == 0) || grid.is_blocked(cx + dx, cz + dz)) continue;
                // No cutting corners past a wall.
                if (dx != 0 && dz != 0 &&
                    (grid.is_blocked(cx + dx, cz) || grid.is_blocked(cx, cz + dz)))
                    continue;
                const int next = index(cx + dx, cz + dz);
                const float step = (dx != 0 && dz != 0) ? 1.4142f : 1.0f;
                const float c = here + step;
                if (c >= cost_[static_cast<std::size_t>(next)]) continue;
                set_cost(next, c, current);
                const float h = target_in_wall ? 0.0f : cell_distance(gx - (cx + dx), gz - (cz + dz));
                push({c + h, next, c});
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
            points.push_back({grid.min_x + (static_cast<float>(at % w) + 0.5f) * cell, 0,
                              grid.min_z + (static_cast<float>(at / w) + 0.5f) * cell});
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
