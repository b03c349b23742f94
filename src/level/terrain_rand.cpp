/*
 * Hands the five scatter settings to the visitor, each under its own member name, and does nothing
 * else.
 */
#include "level/terrain_rand.hpp"

#include "platform/engine/fields.hpp"

namespace gb {

void TerrainRand::fields(FieldVisitor& v) {
    field(v, "scatterTemplate", scatterTemplate);
    field(v, "count", count);
    field(v, "randomRotationX", randomRotationX);
    field(v, "randomRotationY", randomRotationY);
    field(v, "randomRotationZ", randomRotationZ);
}

}  // namespace gb
