/*
 * Builds a mesh from a component's fields in awake and gives it to the object's MeshView as a
 * shared, read-only mesh. Fields changed after awake do not reach the mesh.
 */
#include "platform/mesh/shapes.hpp"

#include <memory>

#include "platform/engine/fields.hpp"
#include "platform/engine/object.hpp"
#include "platform/mesh/mesh_view.hpp"

namespace gb {

MeshView& mesh_view_of(Object& object) {
    if (auto* view = object.get_component<MeshView>()) return *view;
    return object.add_component<MeshView>();
}

void GridMesh::fields(FieldVisitor& v) {
    field(v, "size", size);
    field(v, "resolution", resolution);
    field(v, "subMeshes", subMeshes);
}

void GridMesh::awake() {
    auto mesh = std::make_shared<const Mesh>(make_grid_mesh(size, resolution, subMeshes));
    // set_mesh also drops a copy the view owned, so earlier edits through own_mesh are replaced.
    mesh_view_of(object()).set_mesh(std::move(mesh));
}

void BoxShape::fields(FieldVisitor& v) {
    field(v, "size", size);
    field(v, "center", center);
    field(v, "colour", colour);
}

void BoxShape::awake() {
    auto mesh = std::make_shared<const Mesh>(make_box_mesh(size, center, colour));
    mesh_view_of(object()).set_mesh(std::move(mesh));
}

}  // namespace gb
