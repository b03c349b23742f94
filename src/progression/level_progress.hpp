#pragma once
// The lock flags of the level grid and the hero reaching a level's goal.
//   LockLevel       creates every missing lock flag as locked when it starts.
//   PlayerMovement  on the hero: touching the object named "Goal" unlocks the
//                   next level of the same world and stops the game clock.

#include <cstdint>
#include <string>

#include "economy/progress_keys.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/component.hpp"

namespace gb {

class LockLevel : public Component {
    GB_COMPONENT(LockLevel)
public:
    // The size of the level grid; the level select screen uses them too.
    static constexpr std::int32_t worlds = keys::kWorldCount;
    static constexpr std::int32_t levels = keys::kLevelsPerWorld;

    // The flag being examined.
    std::int32_t worldIndex = 0;
    std::int32_t levelIndex = 0;

    LockLevel();

    void start() override;

    // Writes 0 under every lock flag (levels 2 and up of each world) that is
    // missing; flags already stored keep their value.
    void LockLevels();
};

class PlayerMovement : public Component {
    GB_COMPONENT(PlayerMovement)
public:
    // The level name as read at start, shown in the authoring tools.
    std::string Name;

    PlayerMovement();

    void fields(FieldVisitor& v) override;
    void start() override;
    void on_trigger_enter(Collider& other) override;

    // Unlocks the level after `currentLevel` within its world; a last level of
    // a world or a name outside the grid unlocks nothing.
    void UnlockLevels();

    const std::string& current_level() const { return currentLevel; }
    std::int32_t world_index() const { return worldIndex; }
    std::int32_t level_index() const { return levelIndex; }

protected:
    std::string currentLevel;
    // The level unlocked last.
    std::int32_t worldIndex = 0;
    std::int32_t levelIndex = 0;
};

}  // namespace gb
