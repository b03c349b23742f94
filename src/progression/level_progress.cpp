/*
 * Carries level progress through the store: LockLevel seeds missing flags with 0, and
 * PlayerMovement sets one to 1 when the hero touches the goal. Both build their keys with the same
 * function and grid size, so a change to either affects both. The current level's name must be
 * stored before PlayerMovement starts, because it is read just once there.
 */
#include "progression/level_progress.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/world.hpp"

namespace gb {

namespace {

constexpr std::string_view kGoal = "Goal";

}  // namespace

LockLevel::LockLevel() {
    register_operation("LockLevels", [this] { LockLevels(); });
}

void LockLevel::start() {
    LockLevels();
}

void LockLevel::LockLevels() {
    Store& store = world().store();
    for (std::int32_t w = 1; w <= worlds; ++w) {
        for (std::int32_t l = 2; l <= levels; ++l) {
            worldIndex = w;
            levelIndex = l;
            const std::string key = keys::level_key(w, l);
            // Without the has_key test, each start would lock again what the player has already
            // unlocked.
            if (!store.has_key(key)) store.set_int(key, 0);
        }
    }
}

PlayerMovement::PlayerMovement() {
    register_operation("UnlockLevels", [this] { UnlockLevels(); });
}

void PlayerMovement::fields(FieldVisitor& v) {
    field(v, "Name", Name);
}

void PlayerMovement::start() {
    currentLevel = world().store().get_string(keys::LevelName);
    Name = currentLevel;
}

void PlayerMovement::on_trigger_enter(Collider& other) {
    if (other.object().name() != kGoal) return;
    UnlockLevels();
    world().clock().set_time_scale(0);
    world().emit_event("goal",
                       "reached the goal of " +
                           (currentLevel.empty() ? std::string("an unnamed level") : currentLevel));
}

void PlayerMovement::UnlockLevels() {
    for (std::int32_t w = 1; w <= LockLevel::worlds; ++w) {
        // Stops one short of the last level so that a + 1 stays inside the grid: finishing level 5
        // of world 2 writes 1 under the key of level 6.
        for (std::int32_t a = 1; a <= LockLevel::levels - 1; ++a) {
            if (currentLevel != keys::level_name(w, a)) continue;
            worldIndex = w;
            levelIndex = a + 1;
            world().store().set_int(keys::level_key(w, a + 1), 1);
        }
    }
}

}  // namespace gb
