/*
 * Adds this folder's components to the registry it is given; a new component type here needs its
 * own add line.
 */
#include "progression/progression.hpp"

#include "progression/level_progress.hpp"
#include "progression/level_select.hpp"
#include "progression/rotate_to.hpp"

namespace gb {

void register_progression_components(ComponentRegistry& registry) {
    registry.add<LockLevel>();
    registry.add<PlayerMovement>();
    registry.add<LevelSelectScript>();
    registry.add<LevelPanelenable>();
    registry.add<RotateTo>();
}

}  // namespace gb
