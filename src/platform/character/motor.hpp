#pragma once
// Moving a character through a level: it slides along the solid volumes it
// runs into and stands on the ground (the highest collision surface under it).

#include "platform/engine/math.hpp"

namespace gb {

class World;
class Object;

// Moves `character` (a vertical sphere of `radius` resting on its feet) by
// the horizontal part of `delta`; returns how far it really went.
Vec3 move_character(World& world, Object& character, const Vec3& delta, float radius);

}  // namespace gb
