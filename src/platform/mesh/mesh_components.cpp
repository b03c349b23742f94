/*
 * Passes four component types to the caller's registry, one add call each, and keeps no state of
 * its own.
 */
#include "platform/mesh/mesh_components.hpp"

#include "platform/mesh/collision_mesh.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "platform/mesh/shapes.hpp"

namespace gb {

void register_mesh_components(ComponentRegistry& registry) {
    registry.add<MeshView>();
    registry.add<GridMesh>();
    registry.add<BoxShape>();
    registry.add<CollisionMesh>();
}

}  // namespace gb
