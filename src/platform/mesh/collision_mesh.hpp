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
// Height queries on an upright object look at the same buckets through a
// copy of their triangles made at the first height query: each with its x-z
// box, grown a little for rounding, and its corner and edges ready for a
// vertical line. The box passes over most of them at the cost of four
// comparisons; the rest get the same crossing test, so the answer is the
// same to the bit.
//
// A finer grid of columns (two a bucket side) narrows that further: the
// first query in a column lists, in the buckets' order, the boxes of the
// triangles in the buckets it can search whose boxes meet the column. Later
// queries there test only those, each against the same box and, where the
// column's points do not all search the same buckets, against the buckets
// the query itself would search.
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
    // How many bucketed triangles height queries test through their boxes,
    // and how many through the general crossing test (every bucket counted).
    std::size_t boxed_triangles() const;
    std::size_t loose_triangles() const;
    // The column grid of height queries, for tests: its size, and the
    // smallest mesh-space x (or z) that falls in column `i` (i >= 1).
    std::int32_t columns_x() const;
    std::int32_t columns_z() const;
    float column_start_x(std::int32_t i) const;
    float column_start_z(std::int32_t i) const;

private:
    enum class Pick { Nearest, Farthest };
    struct LineHit {
        float t;
        std::uint32_t triangle;
    };

    // A bucketed triangle as a height query sees it: its x-z box, grown past
    // where rounding could still let a vertical line through it, and its
    // first corner and edges as line_triangle works them out. A loose one
    // (a sliver or wall seen from above, huge or tiny) has an unbounded box
    // and goes to the general test. Plain floats, so that a block of them
    // is not written until a bucket is first asked about.
    struct UprightTriangle {
        float x0, x1, z0, z1;
        float a[3], e1[3], e2[3];
        std::uint32_t triangle;
        bool loose;
    };

    void ensure_buckets() const {
        if (!buckets_ready_) build_buckets();
    }
    void build_buckets() const;
    void ensure_upright() const {
        if (!upright_ready_) build_upright();
    }
    void build_upright() const;
    // Fills upright_ for bucket `cell` the first time a query needs it.
    void ensure_upright_bucket(std::size_t cell) const {
        if (!upright_bucket_ready_[cell]) build_upright_bucket(cell);
    }
    void build_upright_bucket(std::size_t cell) const;

    // A column's triangles, in the order of the bucket search: each box is
    // the triangle's upright box cut to where the search reaches its bucket.
    // Its upper ends negated, so that one comparison of each part against
    // (x, -x, z, -z) tests a point.
    struct ColumnBox {
        float x0, minus_x1, z0, minus_z1;
    };
    // Its corner and edges, and, for the rise the columns keep (the first
    // they were listed for), the factors of the crossing test that depend
    // only on the triangle, or that it is missed by every such line. A
    // loose one goes to the general test.
    struct ColumnTriangle {
        enum Kind : std::uint32_t { Kept, Missed, Loose };
        float a[3], e1[3], e2[3];
        float px, pz, inv;
        std::uint32_t triangle;
        Kind kind;
    };
    // Plain, so that the directory is not written until columns are listed.
    struct Column {
        std::uint32_t start, count;
    };
    // The column of a finite mesh-space x (or z), clamped to the grid.
    std::int32_t column_x(float x) const;
    std::int32_t column_z(float z) const;
    // The mesh-space bounds of column `i` along one axis: below and above
    // every float that falls in it (a little beyond, for rounding).
    static float column_low(float lo, float inv, std::int32_t i);
    static float column_high(float lo, float inv, std::int32_t i, std::int32_t count);
    // Where the upright search reaches each bucket column and row.
    void find_reach() const;
    void build_column(std::size_t column, std::int32_t ix, std::int32_t iz, float rise) const;
    // The highest crossing of the upright mesh-space line through o (d has
    // no x or z part), through the columns. o.y and d must be finite; an x
    // or z that is not is answered with nothing, as intersect() does.
    std::optional<float> highest_on_upright_line(const Vec3& o, const Vec3& d) const;
    // Whether an upright line with this origin height and direction suits
    // highest_on_upright_line (far from overflow and underflow).
    static bool upright_query(float origin_y, float up);
    // height_at off the fast path: a pose that is not a plain translation,
    // a line too flat or too steep, offsets of zero.
    std::optional<float> height_at_otherwise(float world_x, float world_z) const;
    // Takes what height_at needs of the object's pose at this transform version.
    void remember_pose(std::uint64_t version) const;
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

    // Built lazily by ensure_upright(): one per entry of cell_items_, in the
    // same order, each bucket's filled when first needed.
    mutable bool upright_ready_ = false;
    mutable std::unique_ptr<UprightTriangle[]> upright_;
    mutable std::vector<std::uint8_t> upright_bucket_ready_;
    mutable float search_x_ = 0, search_z_ = 0;  // how far an upright bucket search looks
    // The columns, each listed when a query first lands in it.
    mutable std::int32_t columns_x_ = 0, columns_z_ = 0;
    mutable float column_inv_w_ = 0, column_inv_h_ = 0;
    mutable float last_column_x_ = 0, last_column_z_ = 0;
    mutable std::unique_ptr<Column[]> columns_;
    mutable std::vector<std::uint8_t> column_ready_;
    mutable std::vector<ColumnBox> column_boxes_;
    mutable std::vector<ColumnTriangle> column_triangles_;
    mutable bool column_rise_known_ = false;
    mutable float column_rise_ = 0;  // the line's rise the columns keep factors for
    // The upright search from x looks at bucket column b exactly when
    // reach_x_low_[b] <= x <= reach_x_high_[b]; likewise along z.
    mutable std::vector<float> reach_x_low_, reach_x_high_, reach_z_low_, reach_z_high_;
    // The extent with its slack, where an upright search looks at buckets.
    mutable float search_x0_ = 0, search_x1_ = 0, search_z0_ = 0, search_z1_ = 0;

    // The object's pose as height_at last saw it (see remember_pose).
    mutable bool pose_known_ = false;
    mutable bool plain_pose_ = false;    // a translation whose height offsets are plain
    mutable bool pose_upright_ = false;  // upright_query of the line below
    mutable std::uint64_t pose_version_ = 0;
    mutable float pose_x_ = 0, pose_z_ = 0;
    mutable float pose_below_ = 0;  // the mesh-space height of world height 0
    mutable float pose_up_ = 0;     // the mesh-space rise of one world unit
};

}  // namespace gb
