#pragma once
// The mesh an object is drawn with.

#include <memory>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/mesh/mesh.hpp"

namespace gb {

// Holds the object's drawable mesh, shared until someone changes it: the first
// own_mesh() after a mesh was set or handed out (shared_mesh) takes a copy for
// this object, so meshes given to others never change.
//
// `colour` tints the mesh: a drawn vertex has its vertex colour times
// `colour`, or `colour` alone when the mesh has no vertex colours.
class MeshView : public Component {
    GB_COMPONENT(MeshView)
public:
    Color colour{1, 1, 1, 1};

    void fields(FieldVisitor& v) override;

    // The current mesh; an empty mesh when none was set.
    const Mesh& mesh() const;
    // The current mesh as a shared handle (nullptr when none was set). The
    // mesh behind it stays as it is: a later own_mesh() copies first.
    std::shared_ptr<const Mesh> shared_mesh() const;
    // This object's own copy of the mesh, to change in place.
    Mesh& own_mesh();
    // Makes `mesh` this object's own mesh (as if own_mesh() had been called
    // and the copy replaced by it), saving the copy when all of it is new.
    Mesh& adopt_mesh(Mesh mesh);
    void set_mesh(std::shared_ptr<const Mesh> mesh);
    bool has_mesh() const { return mesh_ != nullptr; }

private:
    std::shared_ptr<const Mesh> mesh_;
    // Set while mesh_ is a copy this component made; writable while nobody
    // else holds it.
    std::shared_ptr<Mesh> own_;
};

}  // namespace gb
