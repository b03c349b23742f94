#pragma once
// Registration of the mesh components for content files.

#include "platform/engine/registry.hpp"

namespace gb {

// Registers MeshView, GridMesh, BoxShape and CollisionMesh.
void register_mesh_components(ComponentRegistry& registry);

}  // namespace gb
