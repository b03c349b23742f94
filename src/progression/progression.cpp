#include "progression/progression.hpp"

#include "progression/level_progress.hpp"

namespace gb {

void register_progression_components(ComponentRegistry& registry) {
    registry.add<LockLevel>();
    registry.add<PlayerMovement>();
}

}  // namespace gb
