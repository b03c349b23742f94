#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the component types of this folder.
void register_encounter_components(ComponentRegistry& registry);
// Resets the class-wide values of this folder for a new run, and connects
// the character package's enemies to the arenas' living-enemy count.
void reset_encounter_state();

}  // namespace gb
