#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the component types of this folder.
void register_economy_components(ComponentRegistry& registry);
// Resets the class-wide values of this folder for a new run, and makes the
// character package's enemies pay into the score.
void reset_economy_state();

}  // namespace gb
