#include "platform/engine/engine_components.hpp"

#include "platform/engine/colliders.hpp"

namespace gb {

void register_engine_components(ComponentRegistry& registry) {
    registry.add<BoxVolume>();
    registry.add<SphereVolume>();
}

}  // namespace gb
