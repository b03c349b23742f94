#include "platform/mesh/mesh_view.hpp"

#include "platform/engine/fields.hpp"

namespace gb {

void MeshView::fields(FieldVisitor& v) {
    field(v, "colour", colour);
}

const Mesh& MeshView::mesh() const {
    static const Mesh kEmpty;
    return mesh_ ? *mesh_ : kEmpty;
}

std::shared_ptr<const Mesh> MeshView::shared_mesh() const {
    return mesh_;
}

Mesh& MeshView::own_mesh() {
    // mesh_ and own_ are two handles on an owned copy: more means it was handed out.
    if (!own_ || own_.use_count() > 2) {
        own_ = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
        mesh_ = own_;
    }
    return *own_;
}

Mesh& MeshView::adopt_mesh(Mesh mesh) {
    own_ = std::make_shared<Mesh>(std::move(mesh));
    mesh_ = own_;
    return *own_;
}

void MeshView::set_mesh(std::shared_ptr<const Mesh> mesh) {
    mesh_ = std::move(mesh);
    own_.reset();
}

}  // namespace gb
