#pragma once
// Authoring helpers that give an object's MeshView a generated mesh when the
// object wakes up. Each uses the object's MeshView and adds one when the object
// has none.

#include <cstdint>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace gb {

class MeshView;

// A flat grid in the x-z plane from (0, 0, 0) to (size.x, 0, size.y) in mesh
// space (see make_grid_mesh), `resolution` quads along each side, split into
// `subMeshes` bands of rows along z. A ground of extent (100, 100) with
// resolution 100 has a vertex at every whole mesh unit.
// Content: {"type": "GridMesh", "size": [100, 100], "resolution": 100, "subMeshes": 1}
class GridMesh : public Component {
    GB_COMPONENT(GridMesh)
public:
    Vec2 size{10, 10};
    std::int32_t resolution = 10;
    std::int32_t subMeshes = 1;

    void fields(FieldVisitor& v) override;
    void awake() override;
};

// A box of `size` centred at `center` (mesh space), coloured `colour`.
// Content: {"type": "BoxShape", "size": [2, 3, 0.5], "center": [0, 1.5, 0], "colour": "#808080"}
class BoxShape : public Component {
    GB_COMPONENT(BoxShape)
public:
    Vec3 size{1, 1, 1};
    Vec3 center;
    Color colour{1, 1, 1, 1};

    void fields(FieldVisitor& v) override;
    void awake() override;
};

// The object's MeshView, added when it has none.
MeshView& mesh_view_of(Object& object);

}  // namespace gb
