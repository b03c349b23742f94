#include "platform/engine/engine_components.hpp"

#include "platform/engine/colliders.hpp"
#include "platform/engine/physics.hpp"

namespace gb {

void register_engine_components(ComponentRegistry& registry) {
    registry.add<BoxVolume>();
    registry.add<SphereVolume>();
    registry.add<Body>();
}

}  // namespace gb
