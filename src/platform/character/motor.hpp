#pragma once
// Moving a character through a level: it slides along the solid volumes it
// runs into and stands on the ground (the highest collision surface under it).

#include "platform/engine/math.hpp"

namespace gb {

class World;
class Object;

// How a move meets the obstacles: the ones the physics' grid lists near the
// way, or every one in turn. Both give the same result to the bit; the
// second is the plain reckoning the first is checked against.
enum class ObstacleSearch { Near, Every };

// Moves `character` (a vertical sphere of `radius` resting on its feet) by
// the horizontal part of `delta`; returns how far it really went.
Vec3 move_character(World& world, Object& character, const Vec3& delta, float radius,
                    ObstacleSearch search = ObstacleSearch::Near);

}  // namespace gb
