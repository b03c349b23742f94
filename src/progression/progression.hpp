#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the component types of this folder.
void register_progression_components(ComponentRegistry& registry);

}  // namespace gb
