#pragma once
// A mesh as plain data: vertex positions, per-vertex colours and normals,
// sub-meshes (each a list of triangles as vertex indices) and bounds.
//
// Meshes are shared read-only through std::shared_ptr<const Mesh>; whoever
// changes one works on its own copy (see MeshView::own_mesh), so a mesh that
// several objects share never changes under them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/math.hpp"

namespace gb {

struct Mesh {
    std::vector<Vec3> vertices;
    // Empty, or one colour per vertex.
    std::vector<Color> colours;
    // Empty, or one normal per vertex (recalculate_normals fills them).
    std::vector<Vec3> normals;
    // Each sub-mesh lists triangles: three vertex indices each, counter-clockwise
    // seen from the side the face points to.
    std::vector<std::vector<std::uint32_t>> sub_meshes;
    Vec3 bounds_min;
    Vec3 bounds_max;

    // The index list of sub-mesh `index`; an index beyond the list ends the step.
    const std::vector<std::uint32_t>& sub_mesh(std::int32_t index) const;
    std::size_t triangle_count() const;

    // Smallest box around every vertex; (0, 0, 0) to (0, 0, 0) without vertices.
    void recalculate_bounds();
    // Smooth normals: each vertex gets the sum of the face normals of the
    // triangles using it, weighted by their area, normalised. A vertex no
    // triangle uses gets (0, 0, 0). An index beyond the vertices ends the step.
    void recalculate_normals();
    // Ends the step when a sub-mesh is not whole triangles or names a vertex
    // that does not exist.
    void check_indices() const;
};

// A regular grid in the x-z plane from (0, 0, 0) to (size.x, 0, size.y) with
// `quads` cells along each side, vertex (i, j) at index j * (quads + 1) + i
// (i along x, j along z). The quads are split into `bands` sub-meshes of whole
// rows along z (rows shared out as evenly as possible, the first bands taking
// the extra rows); neighbouring bands share the vertices of their common row.
// Faces point up (+y). Normals and bounds are filled, colours are left empty.
Mesh make_grid_mesh(Vec2 size, std::int32_t quads, std::int32_t bands = 1);

// A box of `size` centred at `center`, four vertices per face so that each
// face has flat normals, every vertex coloured `colour`. Faces point outward.
Mesh make_box_mesh(const Vec3& size, const Vec3& center, const Color& colour);

}  // namespace gb
