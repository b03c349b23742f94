#pragma once

#include "platform/engine/registry.hpp"

namespace gb {

// Registers the runtime's own component types: volumes, bodies, animators,
// audio sources and screen texts.
void register_engine_components(ComponentRegistry& registry);

}  // namespace gb
