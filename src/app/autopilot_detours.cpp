// The autopilot's short detours between battles: breaking a destructible
// that stands near the way and picking up what lies near it. A detour that
// does not finish in time is given up for good, so one out of reach never
// holds the run.

#include <algorithm>
#include <cmath>

#include "app/autopilot.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/character/pickup.hpp"
#include "platform/input/input.hpp"
#include "player/hit_effects.hpp"

namespace gb::app {

namespace {

constexpr float kBreakRange = 5;    // destructibles nearer than this are broken
constexpr float kPickupRange = 7;   // items nearer than this are picked up
constexpr double kDetourSeconds = 8;

float flat(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

Object* Autopilot::detour_target(Object& hero) {
    std::erase_if(given_up_, [](const Ref<Object>& r) { return !r; });
    const auto given_up = [&](const Object* o) {
        return std::any_of(given_up_.begin(), given_up_.end(),
                           [&](const Ref<Object>& r) { return r.get() == o; });
    };
    if (Object* current = detour_.get(); current && !given_up(current)) {
        const auto* crate = current->get_component<InstantiatePrefab>();
        if (!crate || !crate->broken()) {
            if (world_.time() - detour_since_ <= kDetourSeconds) return current;
            given_up_.push_back(detour_);
        }
    }
    detour_.reset();
    Object* best = nullptr;
    float best_distance = 0;
    const auto consider = [&](Object* o, float range) {
        const float d = flat(o->position(), hero.position());
        if (d < range && !given_up(o) && (!best || d < best_distance)) {
            best = o;
            best_distance = d;
        }
    };
    // Items first: they do not wait long.
    for (const auto& item : pickups_.entries()) {
        Object* o = item.object;
        if (o->active_in_hierarchy() && !o->removed()) consider(o, kPickupRange);
    }
    if (!best) {
        for (const auto& [o, crate] : crates_.entries()) {
            if (!o->active_in_hierarchy() || o->removed()) continue;
            if (crate->SpawnAfterTrigger && !crate->broken()) consider(o, kBreakRange);
        }
    }
    if (best) {
        detour_ = best->ref();
        detour_since_ = world_.time();
        path_time_ = -1;  // route afresh to the detour
    }
    return best;
}

void Autopilot::follow_detour(Object& hero, Object& target) {
    controls().release("LB");
    if (!target.get_component<InstantiatePrefab>()) {
        controls().release("RB");
        walk_toward(hero, target.position(), 0.2f);
        return;
    }
    const float d = flat(target.position(), hero.position());
    if (d > 2.2f) {
        controls().release("RB");
        walk_toward(hero, target.position(), 0.5f);
        return;
    }
    // At the crate: lean into it, which turns the hero to face it, and swing.
    const float yaw = character_of(hero)->view_yaw;
    Vec3 to = target.position() - hero.position();
    to.y = 0;
    const Vec3 local = Quat::from_euler({0, -yaw, 0}) * normalized(to);
    controls().steer(local.x, local.z);
    if (!controls().held("RB")) {
        controls().press("RB");
    } else {
        controls().release("RB");
    }
}

}  // namespace gb::app
