#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the runtime's own component types (collision volumes).
void register_engine_components(ComponentRegistry& registry);

}  // namespace gb
