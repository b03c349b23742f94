#pragma once
// The surface an object collides with, and queries against it in world space.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/mesh/mesh.hpp"

namespace gb {

struct RaycastHit {
    Vec3 point;   // world space
    Vec3 normal;  // world space, unit length, facing the ray's origin
    float distance = 0;
};

// Holds a mesh as the object's collision surface (every triangle of every
// sub-mesh, both sides solid) and answers queries in world space, following
// the object's pose and scale at the time of the query.
//
// The mesh is set from code (set_mesh). With `fromMeshView` set (the
// default), a collision mesh that has none when it starts takes the object's
// MeshView mesh.
//
// Queries go through a uniform grid of buckets over the mesh's x-z extent,
// built at the first query after the mesh is set (a surface that is replaced
// before anyone asks costs nothing): each triangle is filed once, in the bucket of
// its centre, about two to a bucket. A triangle reaches at most one bucket
// width from its centre (wider ones go to a list every query looks at), so a
// point of the x-z plane is covered by the 3 x 3 buckets around its own. A
// height query on an upright object looks at those of them that the widest
// triangle can reach from, a slanted line at the band of buckets along its
// shadow.
//
// Height queries on an upright object go through a second, finer grid of
// columns (built at the first height query): each column lists the triangles
// whose x-z box, grown a little for rounding, overlaps it. A query looks at
// its own column only, and among those at the triangles the bucket search
// above would have looked at, so the answer is the same to the bit.
class CollisionMesh : public Component {
    GB_COMPONENT(CollisionMesh)
public:
    bool fromMeshView = true;

    void fields(FieldVisitor& v) override;
    void start() override;
    // A collision mesh that is switched on is part of the world's Ground.
    void on_enable() override;
    void on_disable() override;

    // Ends the step when the mesh's indices do not make whole triangles of
    // existing vertices (the previous mesh then stays). nullptr clears it.
    // A caller that has just checked them (recalculating normals does) may
    // say so and save the second pass.
    enum class Indices { Unchecked, Checked };
    void set_mesh(std::shared_ptr<const Mesh> mesh, Indices indices = Indices::Unchecked);
    const std::shared_ptr<const Mesh>& shared_mesh() const { return mesh_; }
    bool has_mesh() const { return mesh_ != nullptr; }

    // The world height of the highest surface point on the vertical line
    // through (world_x, world_z); nothing when the line misses the surface.
    std::optional<float> height_at(float world_x, float world_z) const;
    // The same query through the general line search alone, without the
    // column index or the shortcut for a plain transform; for checking them.
    std::optional<float> height_at_by_line_search(float world_x, float world_z) const;
    // The nearest surface point along the ray within `max_distance` (world
    // units); nothing on a miss, a zero direction or a negative distance.
    std::optional<RaycastHit> raycast(
        const Vec3& origin, const Vec3& direction,
        float max_distance = std::numeric_limits<float>::infinity()) const;

    // The bucket grid's size, for tests and tools.
    std::int32_t buckets_x() const {
        ensure_buckets();
        return cells_x_;
    }
    std::int32_t buckets_z() const {
        ensure_buckets();
        return cells_z_;
    }
    // How many triangles the height index files in columns (each once per
    // column it overlaps), and how many it leaves to the bucket search.
    std::size_t column_entries() const {
        ensure_columns();
        return column_items_.size();
    }
    std::size_t loose_triangles() const {
        ensure_columns();
        return loose_items_.size();
    }

private:
    enum class Pick { Nearest, Farthest };
    struct LineHit {
        float t;
        std::uint32_t triangle;
    };

    // A triangle in a column: its x-z box, grown past where rounding could
    // still let a vertical line through it, and its bucket.
    struct ColumnEntry {
        float x0, x1, z0, z1;
        std::uint32_t triangle;
        std::uint16_t home_x, home_z;
    };

    void ensure_buckets() const {
        if (!buckets_ready_) build_buckets();
    }
    void build_buckets() const;
    void ensure_columns() const {
        if (!columns_ready_) build_columns();
    }
    void build_columns() const;
    std::int32_t column_x(float x) const;
    std::int32_t column_z(float z) const;
    // The highest crossing of the upright mesh-space line through o (d has
    // no x or z part), through the column index.
    std::optional<float> highest_on_upright_line(const Vec3& o, const Vec3& d) const;
    std::int32_t cell_x(float x) const;
    std::int32_t cell_z(float z) const;
    // Intersects the mesh-space line o + d * t, t in [t_lo, t_hi], with the surface.
    std::optional<LineHit> intersect(const Vec3& o, const Vec3& d, float t_lo, float t_hi,
                                     Pick pick) const;
    void test_triangle(std::uint32_t tri, const Vec3& o, const Vec3& d, float t_lo, float t_hi,
                       Pick pick, LineHit& best) const;
    // Tests the buckets x0..x1 by z0..z1, clipped to the grid.
    void test_cells(std::int32_t x0, std::int32_t x1, std::int32_t z0, std::int32_t z1,
                    const Vec3& o, const Vec3& d, float t_lo, float t_hi, Pick pick,
                    LineHit& best) const;

    std::shared_ptr<const Mesh> mesh_;
    // Built lazily by ensure_buckets().
    mutable bool buckets_ready_ = false;
    // Three vertex indices per triangle: the mesh's own list when it has one
    // sub-mesh, else the sub-meshes one after another in corner_store_.
    mutable const std::uint32_t* corners_ = nullptr;
    mutable std::vector<std::uint32_t> corner_store_;
    mutable float min_x_ = 0, min_z_ = 0, max_x_ = 0, max_z_ = 0;
    mutable float cell_w_ = 0, cell_h_ = 0;  // bucket size along x and z
    mutable float inv_w_ = 0, inv_h_ = 0;
    mutable float margin_ = 0;  // slack around the extent when clipping lines to it
    mutable float reach_x_ = 0,
                  reach_z_ = 0;  // the farthest a bucketed triangle reaches from its centre
    mutable std::int32_t cells_x_ = 0, cells_z_ = 0;
    mutable std::vector<std::uint32_t>
        cell_start_;  // per bucket, into cell_items_; one extra at the end
    mutable std::vector<std::uint32_t> cell_items_;  // triangle numbers
    mutable std::vector<std::uint32_t> wide_;        // triangles too wide for the buckets

    // Built lazily by ensure_columns().
    mutable bool columns_ready_ = false;
    mutable std::int32_t columns_x_ = 0, columns_z_ = 0;
    mutable float inv_column_w_ = 0, inv_column_h_ = 0;
    mutable float search_x_ = 0, search_z_ = 0;  // how far an upright bucket search looks
    // Per column, into column_items_; one extra at the end.
    mutable std::vector<std::uint32_t> column_start_;
    mutable std::vector<ColumnEntry> column_items_;
    // Bucketed triangles whose rounding the boxes cannot bound (slivers,
    // walls seen from above, huge or tiny ones), per bucket like cell_items_;
    // a height query looks at them as the bucket search does.
    mutable std::vector<std::uint32_t> loose_start_;
    mutable std::vector<std::uint32_t> loose_items_;
};

}  // namespace gb
