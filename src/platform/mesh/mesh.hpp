#pragma once
// A mesh: vertex positions, per-vertex colours and normals, sub-meshes (each
// a list of triangles as vertex indices) and bounds.
//
// Meshes are shared read-only through std::shared_ptr<const Mesh>; whoever
// changes one works on its own copy (see MeshView::own_mesh), so a mesh that
// several objects share never changes under them.
//
// Normals and colours may be left to be worked out when they are first read
// (recalculate_normals, set_colours_later): only drawing reads them, so a
// mesh that is only collided with never pays for them. Changing the vertices
// or the triangles works out what is still pending first, from the shape it
// was asked for. Reading a shared mesh from several threads at once is safe.
// The index lists are shared between copies and checked once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/math.hpp"

namespace gb {

class Mesh {
public:
    using IndexList = std::vector<std::uint32_t>;
    // Works out one colour per vertex from the vertex positions.
    using ColourMaker = std::function<std::vector<Color>(const std::vector<Vec3>& vertices)>;

    Mesh() = default;
    Mesh(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(const Mesh& other);
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh() = default;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    // The vertices to change in place (pending normals and colours are worked
    // out first, from the vertices as they are now). Ask again for each change:
    // a change through a reference kept past recalculate_normals or
    // set_colours_later would reach what those left pending.
    std::vector<Vec3>& edit_vertices();
    void set_vertices(std::vector<Vec3> vertices);

    // Each sub-mesh lists triangles: three vertex indices each, counter-clockwise
    // seen from the side the face points to.
    const std::vector<IndexList>& sub_meshes() const;
    void set_sub_meshes(std::vector<IndexList> lists);
    // Takes `other`'s index lists as they are, without copying them.
    void share_sub_meshes(const Mesh& other);
    // The index list of sub-mesh `index`; an index beyond the list ends the step.
    const IndexList& sub_mesh(std::int32_t index) const;
    std::size_t triangle_count() const;

    // Empty, or one colour per vertex.
    const std::vector<Color>& colours() const;
    void set_colours(std::vector<Color> colours);
    // The colours are made by `maker` from the vertices when first read.
    void set_colours_later(std::shared_ptr<const ColourMaker> maker);

    // Empty, or one normal per vertex.
    const std::vector<Vec3>& normals() const;
    void set_normals(std::vector<Vec3> normals);

    Vec3 bounds_min;
    Vec3 bounds_max;

    // Smallest box around every vertex; (0, 0, 0) to (0, 0, 0) without vertices.
    void recalculate_bounds();
    // Smooth normals: each vertex gets the sum of the face normals of the
    // triangles using it, weighted by their area, normalised. A vertex no
    // triangle uses gets (0, 0, 0). An index beyond the vertices ends the step
    // (the normals then stay as they were). The indices are checked now, the
    // normals worked out when first read.
    void recalculate_normals();
    // Ends the step when a sub-mesh is not whole triangles or names a vertex
    // that does not exist.
    void check_indices() const;

private:
    // Index lists with what a check needs to know of them, fixed when made.
    struct Indices {
        explicit Indices(std::vector<IndexList> lists);
        std::vector<IndexList> lists;
        bool whole = true;         // every list is whole triangles
        std::uint64_t needed = 0;  // vertices the lists need: one past the highest index
        std::size_t triangles = 0;
    };

    // Work out pending normals, colours or both.
    void settle_normals() const {
        if (normals_pending_.load(std::memory_order_acquire)) make_pending_normals();
    }
    void settle_colours() const {
        if (colours_pending_.load(std::memory_order_acquire)) make_pending_colours();
    }
    void settle() const {
        settle_normals();
        settle_colours();
    }
    void make_pending_normals() const;
    void make_pending_colours() const;
    std::vector<Vec3> smooth_normals() const;
    void copy_from(const Mesh& other);
    void move_from(Mesh& other) noexcept;

    std::vector<Vec3> vertices_;
    std::shared_ptr<const Indices> indices_;
    mutable std::vector<Vec3> normals_;
    mutable std::vector<Color> colours_;
    // What is still to be worked out (changed under settling_ once shared).
    mutable std::shared_ptr<const ColourMaker> colour_maker_;
    mutable std::atomic<bool> normals_pending_{false};
    mutable std::atomic<bool> colours_pending_{false};
    mutable std::mutex settling_;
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
