#include "platform/character/motor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/physics.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/ground.hpp"

namespace gb {

namespace {

constexpr float kMostSteps = 1 << 20;  // sub-steps of one move, at most

const Object* root_of(const Object& o) {
    const Object* top = &o;
    while (top->parent()) top = top->parent();
    return top;
}

// Pushes the sphere at `centre` out of one obstacle, horizontally; the
// caller has found the footprints within reach. Leaves `centre` as it was
// when it answers false.
bool push_out(const Physics::Obstacle& obstacle, Vec3& centre, float radius) {
    const OrientedBox& b = obstacle.bounds;
    if (std::abs(centre.y - b.center.y) > b.half.y + radius) return false;
    const ShapeView view = obstacle.collider->view();
    if (view.box) {
        const OrientedBox& shape = *view.box;
        const Vec3 closest = shape.closest_point(centre);
        Vec3 away = centre - closest;
        if (dot(away, away) >= radius * radius) return false;
        away.y = 0;
        const float distance = length(away);
        if (distance > 1e-5f) {
            centre += away * ((radius - distance) / distance);
            return true;
        }
        // The centre is inside the footprint: leave by the nearest side.
        const Vec3 local = centre - shape.center;
        float best = INFINITY;
        Vec3 push;
        for (int axis : {0, 2}) {
            const Vec3 a = normalized(Vec3{shape.axes[axis].x, 0, shape.axes[axis].z});
            const float half = axis == 0 ? shape.half.x : shape.half.z;
            const float along = dot(local, a);
            const float depth = half - std::abs(along) + radius;
            if (depth < best) {
                best = depth;
                push = a * (along >= 0 ? depth : -depth);
            }
        }
        centre += push;
        return true;
    }
    if (view.sphere) {
        const Sphere& s = *view.sphere;
        Vec3 away = centre - s.center;
        away.y = 0;
        const float distance = length(away);
        const float reach = radius + s.radius;
        if (distance >= reach) return false;
        centre += distance > 1e-5f ? away * ((reach - distance) / distance) : Vec3{reach, 0, 0};
        return true;
    }
    return false;
}

// One obstacle met as every scan meets it: far ones are passed by a cheap
// test first, then those of the character's own tree; the rest push.
inline bool meet(const Physics::Obstacle& obstacle, Vec3& centre, float radius,
                 const Object* own_root) {
    const OrientedBox& b = obstacle.bounds;
    if (std::abs(centre.x - b.center.x) > b.half.x + radius ||
        std::abs(centre.z - b.center.z) > b.half.z + radius) {
        return false;
    }
    if (root_of(obstacle.collider->object()) == own_root) return false;
    return push_out(obstacle, centre, radius);
}

// Below this many obstacles a scan of all costs less than asking the grid.
constexpr std::size_t kNearFrom = 48;

// The centres a move asked the grid about: the way, widened to leave room
// for the usual pushes. While the centre stays inside, every obstacle the
// cheap test of meet() could let through is among those the grid listed.
struct Cover {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    bool holds(const Vec3& c) const { return c.x >= x0 && c.x <= x1 && c.z >= z0 && c.z <= z1; }
};

}  // namespace

Vec3 move_character(World& world, Object& character, const Vec3& delta, float radius,
                    ObstacleSearch search) {
    const Vec3 start = character.position();
    const Vec3 flat{delta.x, 0, delta.z};
    const float distance = length(flat);
    Physics& physics = world.service<Physics>();
    const auto& obstacles = physics.obstacles();
    // Short sub-steps keep a fast character from passing through a thin wall.
    // A radius of zero or a move that is not a number (broken content) gives
    // no count of steps: the move is then made in one.
    const float parts = std::ceil(distance / (radius * 0.5f));
    const int steps = parts >= 1 && parts <= kMostSteps ? static_cast<int>(parts) : 1;
    Vec3 centre = start + Vec3{0, radius, 0};
    const Object* own_root = root_of(character);
    std::span<const std::uint32_t> near;
    bool use_near = false;
    Cover cover;
    if (search == ObstacleSearch::Near && obstacles.size() >= kNearFrom &&
        physics.obstacle_grid_ready()) {
        const float reach = std::abs(radius);
        cover = {std::min(centre.x, centre.x + flat.x) - reach,
                 std::max(centre.x, centre.x + flat.x) + reach,
                 std::min(centre.z, centre.z + flat.z) - reach,
                 std::max(centre.z, centre.z + flat.z) + reach};
        // The area the cheap test reaches from the cover, with room to spare
        // for rounding: one candidate too many costs nothing, one too few
        // would change the result.
        const float pad_x = reach + 1e-4f * (std::abs(cover.x0) + std::abs(cover.x1) + reach + 1);
        const float pad_z = reach + 1e-4f * (std::abs(cover.z0) + std::abs(cover.z1) + reach + 1);
        OrientedBox area;
        area.center = {(cover.x0 + cover.x1) * 0.5f, centre.y, (cover.z0 + cover.z1) * 0.5f};
        area.half = {(cover.x1 - cover.x0) * 0.5f + pad_x, reach,
                     (cover.z1 - cover.z0) * 0.5f + pad_z};
        near = physics.obstacles_near(area);
        use_near = true;
    }
    const Physics::Obstacle* const first = obstacles.data();
    const Physics::Obstacle* const last = first + obstacles.size();
    for (int s = 0; s < steps; ++s) {
        centre += flat * (1.0f / static_cast<float>(steps));
        for (int pass = 0; pass < 3; ++pass) {
            bool pushed = false;
            // Through the grid's list while the centre stays in the cover;
            // should a push take it out, every obstacle after that one.
            const Physics::Obstacle* from = first;
            if (use_near && cover.holds(centre)) {
                from = last;
                for (const std::uint32_t i : near) {
                    if (!meet(first[i], centre, radius, own_root)) continue;
                    pushed = true;
                    if (!cover.holds(centre)) {
                        from = first + i + 1;
                        break;
                    }
                }
            }
            for (const Physics::Obstacle* o = from; o != last; ++o)
                pushed |= meet(*o, centre, radius, own_root);
            if (!pushed) break;
        }
    }
    Vec3 end{centre.x, start.y, centre.z};
    if (const Ground* ground = world.find_service<Ground>()) {
        if (auto height = ground->height_at(end.x, end.z)) end.y = *height;
    }
    character.set_position(end);
    return end - start;
}

}  // namespace gb
