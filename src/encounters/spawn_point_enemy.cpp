/*
 * Aims a spawn point once at start; Spawner later reads the resulting pose for its enemies.
 */
#include "encounters/spawn_point_enemy.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/object.hpp"

namespace gb {

void SpawnPointEnemy::fields(FieldVisitor& v) {
    field(v, "target", target);
    field(v, "RotateManuell", RotateManuell);
}

void SpawnPointEnemy::start() {
    if (Object* aim = target.get(); aim && !RotateManuell) {
        const Vec3 own = object().position();
        const Vec3 at = aim->position();
        const Vec3 flat{at.x - own.x, 0, at.z - own.z};
        // A target straight above or below leaves no horizontal direction to look along, so the
        // old rotation stays.
        if (length(flat) > 1e-5f) object().set_rotation(Quat::look_rotation(flat));
    }
    set_enabled(false);
}

}  // namespace gb
