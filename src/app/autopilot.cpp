/*
 * Plays the hero through the same controls a player uses: a step picks a target, finds a path
 * around obstacles and turns it into stick and button input. The target choice puts near enemies
 * first, then waiting arenas, the arena in battle and the goal. Paths run over a grid of blocked
 * cells that is rebuilt when the obstacles change. Timers kept between steps decide when to
 * replan, when to route again and when to give up as stuck.
 */
#include "app/autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "encounters/doors.hpp"
#include "platform/character/game_controller.hpp"
#include "platform/character/hero_character.hpp"
#include "platform/engine/physics.hpp"
#include "platform/input/input.hpp"
#include "player/health_items.hpp"

namespace gb::app {

namespace {

constexpr float kHeroClearance = 0.55f;  // the hero's radius and a little room
constexpr float kSight = 14;             // enemies nearer than this are fought

float flat_distance(const Vec3& a, const Vec3& b) {
    return length(Vec3{a.x - b.x, 0, a.z - b.z});
}

// A door leaf the hero can still open: its door has an opener that is switched on.
bool openable_leaf(const Object& object) {
    if (object.name() != "Leaf" || !object.parent()) return false;
    const Object* opener = object.parent()->find_child("Opener");
    return opener && opener->active_in_hierarchy();
}

}  // namespace

Autopilot::Autopilot(World& world) : world_(world) {}

// Snapshots the obstacles and returns early if they match the last snapshot, so an unchanged level
// costs a comparison and no rebuild. The time is stamped before that return, which spaces out the
// checks as well as the rebuilds.
void Autopilot::plan_grid() {
    const auto& obstacles = world_.service<Physics>().obstacles();
    grid_time_ = world_.time();
    grid_source_now_.clear();
    for (const auto& o : obstacles) {
        const OrientedBox& b = o.bounds;
        // Above the hero's head, or a door leaf that opens: no wall.
        const bool wall = !(b.center.y - b.half.y > 1.2f) && !openable_leaf(o.collider->object());
        // Openable leaves are recorded too, with wall false, so a door whose opener is switched on
        // or off changes the snapshot and forces a rebuild.
        grid_source_now_.push_back({b.center, b.half, wall});
    }
    if (grid_source_now_ == grid_source_ && grid_.cell == cell && !grid_.blocked.empty()) return;
    std::swap(grid_source_, grid_source_now_);
    float min_x = 1e9f, min_z = 1e9f, max_x = -1e9f, max_z = -1e9f;
    for (const auto& o : obstacles) {
        min_x = std::min(min_x, o.bounds.center.x - o.bounds.half.x);
        max_x = std::max(max_x, o.bounds.center.x + o.bounds.half.x);
        min_z = std::min(min_z, o.bounds.center.z - o.bounds.half.z);
        max_z = std::max(max_z, o.bounds.center.z + o.bounds.half.z);
    }
    // With no obstacles the limits would still be the inverted 1e9 sentinels. This gives a span of
    // 2, so the grid is 10 units wide after the margin of 4 on both sides.
    if (obstacles.empty()) min_x = min_z = -1, max_x = max_z = 1;
    grid_.cell = cell;
    grid_.min_x = min_x - 4;
    grid_.min_z = min_z - 4;
    grid_.width = static_cast<int>(std::ceil((max_x - min_x + 8) / cell));
    grid_.depth = static_cast<int>(std::ceil((max_z - min_z + 8) / cell));
    grid_.blocked.assign(
        static_cast<std::size_t>(grid_.width) * static_cast<std::size_t>(grid_.depth), 0);
    for (const GridSource& o : grid_source_) {
        if (!o.wall) continue;
        // Boxes grow by the hero's clearance, so a path can treat the hero as a point. With cell
        // 0.5, grid_.min_x -5 and a box from -1 to 1, x0 is floor(6.9) = 6 and x1 is floor(13.1) =
        // 13.
        const int x0 = static_cast<int>(
            std::floor((o.center.x - o.half.x - kHeroClearance - grid_.min_x) / cell));
        const int x1 = static_cast<int>(
            std::floor((o.center.x + o.half.x + kHeroClearance - grid_.min_x) / cell));
        const int z0 = static_cast<int>(
            std::floor((o.center.z - o.half.z - kHeroClearance - grid_.min_z) / cell));
        const int z1 = static_cast<int>(
            std::floor((o.center.z + o.half.z + kHeroClearance - grid_.min_z) / cell));
        const int from_x = std::max(0, x0), to_x = std::min(grid_.width - 1, x1);
        // A reversed range must not reach std::fill below.
        if (from_x > to_x) continue;
        for (int z = std::max(0, z0); z <= std::min(grid_.depth - 1, z1); ++z) {
            auto row = grid_.blocked.begin() +
                       static_cast<std::ptrdiff_t>(static_cast<std::size_t>(z) *
                                                   static_cast<std::size_t>(grid_.width));
            std::fill(row + from_x, row + to_x + 1, 1);
        }
    }
}

std::vector<Vec3> Autopilot::route(const Vec3& from, const Vec3& to) {
    return search_.route(grid_, from, to);
}

// Returns null when a battle is on but no arena is active; step() then stands still. fighting is
// true only when the result is an enemy within sight.
Object* Autopilot::choose_target(Object& hero, bool& fighting) {
    fighting = false;
    Object* nearest = nullptr;
    for (Object* enemy : world_.find_all_with_tag("Enemy")) {
        if (flat_distance(enemy->position(), hero.position()) < kSight &&
            (!nearest || flat_distance(enemy->position(), hero.position()) <
                             flat_distance(nearest->position(), hero.position()))) {
            nearest = enemy;
        }
    }
    if (nearest) {
        fighting = true;
        return nearest;
    }
    Object* arena = nullptr;
    for (Object* waiting : world_.find_all_with_tag("Spawner")) {
        if (!arena || flat_distance(waiting->position(), hero.position()) <
                          flat_distance(arena->position(), hero.position())) {
            arena = waiting;
        }
    }
    if (arena) return arena;
    if (W2DoorOpener::SpawnerCount > 0) {
        // A battle is on: stand in the middle of its arena and wait for what it sends.
        GameController* controller = GameController::instance(world_);
        Component* fighting_arena = controller ? controller->ActiveSpawner.get() : nullptr;
        return fighting_arena ? &fighting_arena->object() : nullptr;
    }
    return world_.find("Goal");
}

// The grid is refreshed before routing, so a new route sees the current walls. A route is kept for
// up to a second, and with no waypoints left the hero heads straight for the target.
void Autopilot::walk_toward(Object& hero, const Vec3& target, float stop_distance) {
    if (world_.time() - grid_time_ > 0.5) plan_grid();
    if (!path_target_ || world_.time() - path_time_ > 1.0) {
        path_ = route(hero.position(), target);
        path_time_ = world_.time();
    }
    while (!path_.empty() && flat_distance(path_.front(), hero.position()) < 0.6f)
        path_.erase(path_.begin());
    const Vec3 aim = path_.empty() ? target : path_.front();
    Vec3 direction = aim - hero.position();
    direction.y = 0;
    // The stop distance is measured to the final target, not the next waypoint. The length test
    // keeps a near-zero vector out of normalized().
    if (flat_distance(target, hero.position()) < stop_distance || length(direction) < 1e-3f) {
        controls().steer(0, 0);
        return;
    }
    // The axes are read relative to the view.
    const float yaw = hero.get_component<HeroCharacter>()->view_yaw;
    // Turning by minus yaw undoes the view's own turn: a direction that is the z axis turned by
    // yaw comes back as (0, 0, 1), which steers 0 and 1, straight ahead.
    const Vec3 local = Quat::from_euler({0, -yaw, 0}) * normalized(direction);
    controls().steer(local.x, local.z);
}

void Autopilot::step() {
    Object* hero = world_.find_with_tag("Player");
    HeroCharacter* character = hero ? hero->get_component<HeroCharacter>() : nullptr;
    if (die_once_per_arena && character) {
        GameController* controller = GameController::instance(world_);
        Component* arena = controller ? controller->ActiveSpawner.get() : nullptr;
        // Arenas are remembered by object name, so two with the same name count as one. Once the
        // death is recorded, control falls through to the dead check below, and after a revival
        // this arena is fought normally.
        if (arena && !died_in_.count(arena->object().name())) {
            if (character->dead()) {
                died_in_.insert(arena->object().name());
            } else {
                // Walk to the middle of the arena, past any door closer, and
                // let its enemies win this time.
                best_progress_time_ = world_.time();
                controls().release("RB");
                controls().release("LB");
                walk_toward(*hero, arena->object().position(), 0.3f);
                return;
            }
        }
    }
    if (!character || character->dead() || stuck_) {
        controls().steer(0, 0);
        controls().release("RB");
        controls().release("LB");
        return;
    }
    const double now = world_.time();
    // Compare before last_health_ is overwritten, or no hit would show. A loss at time 10 allows
    // blocking until 10.8, and a further hit extends that.
    if (character->health < last_health_) hit_until_ = now + 0.8;
    last_health_ = character->health;
    // The potion button on screen, pressed only while the count shows a potion:
    // pressed with none left it would only bring up the notice again each frame.
    if (character->health < character->maxHealth * 0.35f && HealthUse::healthScore > 0) {
        controls().drink_potion();
    }

    bool fighting = false;
    Object* target = choose_target(*hero, fighting);
    if (Object* detour = fighting ? nullptr : detour_target(*hero)) {
        best_progress_time_ = now;  // a detour is bounded in time of its own
        on_detour_ = true;
        follow_detour(*hero, *detour);
        return;
    }
    if (on_detour_) {
        on_detour_ = false;
        path_time_ = -1;  // back on the way: route afresh
    }
    // A new target restarts the stuck timer and drops the old route. path_time_ of -1 makes the
    // route look over a second old once world time is above zero, so walk_toward routes again.
    if (target != progress_target_.get()) {
        progress_target_ = target ? target->ref() : Ref<Object>();
        best_distance_ = 1e9f;
        best_progress_time_ = now;
        path_target_ = progress_target_;
        path_time_ = -1;
    }
    if (!target) {
        best_progress_time_ = now;  // waiting for a battle is not being stuck
        controls().steer(0, 0);
        controls().release("RB");
        controls().release("LB");
        return;
    }
    const float distance = flat_distance(target->position(), hero->position());
    const bool waiting_in_battle =
        W2DoorOpener::SpawnerCount > 0 && !target->compare_tag("Spawner") && !fighting;
    // Progress means beating the best distance by more than 0.5: from a best of 20, 19.7 does not
    // count but 19.4 does. The best stays at 20 meanwhile, so slow gains add up, while pacing back
    // and forth does not reset the timer.
    if (distance < best_distance_ - 0.5f || fighting || (waiting_in_battle && distance < 3)) {
        best_distance_ = std::min(best_distance_, distance);
        best_progress_time_ = now;
    }
    // Setting stuck_ ends the run: the next step takes the early branch above, which centres the
    // stick and releases both buttons.
    if (now - best_progress_time_ > stuck_seconds) {
        stuck_ = "no way to " + target->name() + " found for " +
                 std::to_string(static_cast<int>(stuck_seconds)) + " s (it is " +
                 std::to_string(static_cast<int>(distance)) + " units away)";
        return;
    }
    if (fighting) {
        // Stopping at 0.7 of the reach leaves slack if the enemy shifts. With a reach of 2 the
        // hero closes to 1.4 but already strikes from 2.
        walk_toward(*hero, target->position(), character->attackReach * 0.7f);
        const bool in_reach = distance <= character->attackReach;
        // Tap the attack button: pressed one frame, let go the next.
        if (in_reach && !controls().held("RB")) {
            controls().press("RB");
        } else {
            controls().release("RB");
        }
        // Blocking needs a recent hit and stamina above twice the block cost, so with a cost of 10
        // it takes more than 20.
        if (now < hit_until_ && in_reach && character->stamina > character->blockCost * 2) {
            controls().press("LB");
        } else {
            controls().release("LB");
        }
        return;
    }
    // A fight can end with a button still down, so both are let go before walking on.
    controls().release("RB");
    controls().release("LB");
    walk_toward(*hero, target->position(), 0.3f);
}

}  // namespace gb::app
