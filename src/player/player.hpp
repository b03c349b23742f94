#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the component types of this folder.
void register_player_components(ComponentRegistry& registry);
// Resets the class-wide values of this folder for a new run, and lets the
// character package's pickups add potions.
void reset_player_state();

}  // namespace gb
