/*
 * Adds the runtime's built-in component classes to a registry the caller supplies; a further
 * built-in type needs its header and an add line here.
 */
#include "platform/engine/engine_components.hpp"

#include "platform/engine/animator.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/colliders.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/screen_text.hpp"

namespace gb {

void register_engine_components(ComponentRegistry& registry) {
    registry.add<BoxVolume>();
    registry.add<SphereVolume>();
    registry.add<Body>();
    registry.add<Animator>();
    registry.add<AudioSource>();
    registry.add<ScreenText>();
}

}  // namespace gb
