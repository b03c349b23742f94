#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the character package's component types.
void register_character_components(ComponentRegistry& registry);
// Clears the package's class-wide state (the kept game controller, the death hooks).
void reset_character_state();

}  // namespace gb
