/*
 * Registers the level's component types; the terrain ones are not included and go through
 * register_terrain_components.
 */
#include "level/level.hpp"

#include "level/border_spawner.hpp"
#include "level/level_description.hpp"
#include "level/load_level_manager.hpp"
#include "level/wall_spawner.hpp"

namespace gb {

void register_level_components(ComponentRegistry& registry) {
    registry.add<LevelManager>();
    registry.add<LoadLevelManager>();
    registry.add<WallSpawner>();
    registry.add<BorderSpawner>();
}

}  // namespace gb
