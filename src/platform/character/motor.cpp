#include "platform/character/motor.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/physics.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/ground.hpp"

namespace gb {

namespace {

bool same_tree(const Object& a, const Object& b) {
    const Object* top_a = &a;
    while (top_a->parent()) top_a = top_a->parent();
    const Object* top_b = &b;
    while (top_b->parent()) top_b = top_b->parent();
    return top_a == top_b;
}

// Pushes the sphere at `centre` out of one obstacle, horizontally.
bool push_out(const Physics::Obstacle& obstacle, Vec3& centre, float radius) {
    const OrientedBox& b = obstacle.bounds;
    if (std::abs(centre.x - b.center.x) > b.half.x + radius ||
        std::abs(centre.z - b.center.z) > b.half.z + radius ||
        std::abs(centre.y - b.center.y) > b.half.y + radius) {
        return false;
    }
    if (const auto* box = obstacle.collider->as_box()) {
        const OrientedBox shape = box->box();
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
    if (const auto* ball = obstacle.collider->as_sphere()) {
        const Sphere s = ball->sphere();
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

}  // namespace

Vec3 move_character(World& world, Object& character, const Vec3& delta, float radius) {
    const Vec3 start = character.position();
    const Vec3 flat{delta.x, 0, delta.z};
    const float distance = length(flat);
    const auto& obstacles = world.service<Physics>().obstacles();
    // Short sub-steps keep a fast character from passing through a thin wall.
    const int steps = std::max(1, static_cast<int>(std::ceil(distance / (radius * 0.5f))));
    Vec3 centre = start + Vec3{0, radius, 0};
    for (int s = 0; s < steps; ++s) {
        centre += flat * (1.0f / static_cast<float>(steps));
        for (int pass = 0; pass < 3; ++pass) {
            bool pushed = false;
            for (const auto& obstacle : obstacles) {
                const OrientedBox& b = obstacle.bounds;
                if (std::abs(centre.x - b.center.x) > b.half.x + radius ||
                    std::abs(centre.z - b.center.z) > b.half.z + radius) {
                    continue;  // the cheap test first: most obstacles are far away
                }
                if (same_tree(obstacle.collider->object(), character)) continue;
                pushed |= push_out(obstacle, centre, radius);
            }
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
