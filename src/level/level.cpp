#include "level/level.hpp"

#include "level/level_description.hpp"
#include "level/load_level_manager.hpp"

namespace gb {

void register_level_components(ComponentRegistry& registry) {
    registry.add<LevelManager>();
    registry.add<LoadLevelManager>();
}

}  // namespace gb
