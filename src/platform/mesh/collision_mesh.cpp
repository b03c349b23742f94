#include "platform/mesh/collision_mesh.hpp"

#include "platform/engine/world.hpp"
#include "platform/mesh/ground.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "platform/engine/fields.hpp"
#include "platform/engine/object.hpp"
#include "platform/mesh/mesh_view.hpp"

namespace gb {

namespace {

constexpr double kTrianglesPerCell = 2.0;
// The share of a bucket's width a triangle may reach from its centre.
constexpr float kReach = 0.99f;
constexpr std::int32_t kMaxCellsPerSide = 1024;
// Slack on the barycentric coordinates, so that a line through a shared edge
// or vertex is not lost between its triangles to rounding.
constexpr float kEdgeSlack = 1e-5f;
// Slack around the mesh's x-z extent, relative to its size.
constexpr double kRimSlack = 1e-5;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kNoTriangle = std::numeric_limits<std::uint32_t>::max();
// A triangle gets a box for height queries only when its x-z shadow is no
// sliver: twice its shadow's area over its longest edge squared at least
// this (a grid cell's half has 0.5). Then the rounding in line_triangle
// cannot move a hit of a vertical line out of the box grown by
// kBoxGrowth times that edge (it moves hits by far less than a thousandth),
// while the sizes and the line's direction stay in kSaneRange, away from
// overflow and from underflow's lost digits.
constexpr double kMinShadowShape = 0.1;
constexpr double kBoxGrowth = 0.02;
constexpr double kSaneLow = 1e-6, kSaneHigh = 1e6, kSaneCoordinate = 1e15;
// Columns of the height queries per bucket side, and the relative slack of
// their bounds (see column_low).
constexpr std::int32_t kColumnsPerBucket = 2;
constexpr double kColumnSlack = 2e-6;
// Room for the column lists of a walk across a level before they grow.
constexpr std::size_t kFirstColumnEntries = 2048;

std::int32_t clamp_cells(double n) {
    if (!(n >= 1)) return 1;
    return static_cast<std::int32_t>(std::min<double>(kMaxCellsPerSide, std::round(n)));
}

// Möller-Trumbore, both sides: the line parameter of the crossing, if any.
bool line_triangle(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c,
                   float& t) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = cross(d, e2);
    const float det = dot(e1, p);
    if (det == 0 || !std::isfinite(det)) return false;
    const float inv = 1.0f / det;
    const Vec3 s = o - a;
    const float u = dot(s, p) * inv;
    if (u < -kEdgeSlack || u > 1 + kEdgeSlack) return false;
    const Vec3 q = cross(s, e1);
    const float v = dot(d, q) * inv;
    if (v < -kEdgeSlack || u + v > 1 + kEdgeSlack) return false;
    t = dot(e2, q) * inv;
    return std::isfinite(t);
}

// line_triangle for a line along (0, dy, 0), on a triangle whose corners and
// the line's origin are finite and far from overflow: the products of the
// line's zero parts are zeros that change only the sign of a zero sum, which
// no test below sees, so it accepts the same lines with the same t. In two
// steps: what depends only on the triangle and dy, which a column keeps,
// and the rest.
bool upright_factors(float dy, const float* e1, const float* e2, float& px, float& pz,
                     float& inv) {
    px = dy * e2[2];
    pz = -(dy * e2[0]);
    const float det = e1[0] * px + e1[2] * pz;
    if (det == 0 || !std::isfinite(det)) return false;
    inv = 1.0f / det;
    return true;
}

[[gnu::always_inline]] inline bool upright_crossing(const Vec3& o, float dy, const float* a,
                                                   const float* e1, const float* e2, float px,
                                                   float pz, float inv, float& t) {
    const float sx = o.x - a[0], sy = o.y - a[1], sz = o.z - a[2];
    const float u = (sx * px + sz * pz) * inv;
    if (u < -kEdgeSlack || u > 1 + kEdgeSlack) return false;
    const float qy = sz * e1[0] - sx * e1[2];
    const float v = (dy * qy) * inv;
    if (v < -kEdgeSlack || u + v > 1 + kEdgeSlack) return false;
    // cross(s, e1) and its dot with e2, term by term.
    const float qx = sy * e1[2] - sz * e1[1];
    const float qz = sx * e1[1] - sy * e1[0];
    t = (e2[0] * qx + e2[1] * qy + e2[2] * qz) * inv;
    return std::isfinite(t);
}

// The whole test, for a rise that the columns keep no factors for.
[[gnu::noinline]] bool upright_line_triangle(const Vec3& o, float dy, const float* a,
                                             const float* e1, const float* e2, float& t) {
    float px, pz, inv;
    return upright_factors(dy, e1, e2, px, pz, inv) &&
           upright_crossing(o, dy, a, e1, e2, px, pz, inv, t);
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void CollisionMesh::fields(FieldVisitor& v) {
    field(v, "fromMeshView", fromMeshView);
}

void CollisionMesh::on_enable() {
    world().service<Ground>().add(*this);
}

void CollisionMesh::on_disable() {
    if (auto* ground = world().find_service<Ground>()) ground->remove(*this);
}

void CollisionMesh::start() {
    if (mesh_ || !fromMeshView) return;
    if (auto* view = object().get_component<MeshView>(); view && view->has_mesh()) {
        set_mesh(view->shared_mesh());
    }
}

void CollisionMesh::set_mesh(std::shared_ptr<const Mesh> mesh, Indices indices) {
    if (mesh && indices == Indices::Unchecked) mesh->check_indices();
    mesh_ = std::move(mesh);
    buckets_ready_ = false;
    upright_ready_ = false;
}

std::int32_t CollisionMesh::cell_x(float x) const {
    const float f = (x - min_x_) * inv_w_;
    if (!(f > 0)) return 0;  // NaN included
    if (f >= static_cast<float>(cells_x_)) return cells_x_ - 1;
    return static_cast<std::int32_t>(f);
}

std::int32_t CollisionMesh::cell_z(float z) const {
    const float f = (z - min_z_) * inv_h_;
    if (!(f > 0)) return 0;
    if (f >= static_cast<float>(cells_z_)) return cells_z_ - 1;
    return static_cast<std::int32_t>(f);
}

void CollisionMesh::build_buckets() const {
    buckets_ready_ = true;
    corners_ = nullptr;
    corner_store_.clear();
    cell_start_.clear();
    cell_items_.clear();
    wide_.clear();
    cells_x_ = cells_z_ = 0;
    reach_x_ = reach_z_ = 0;
    if (!mesh_) return;
    const Mesh& mesh = *mesh_;
    if (mesh.sub_meshes().size() == 1) {
        corners_ = mesh.sub_meshes()[0].data();
    } else {
        corner_store_.reserve(mesh.triangle_count() * 3);
        for (const auto& indices : mesh.sub_meshes()) {
            corner_store_.insert(corner_store_.end(), indices.begin(), indices.end());
        }
        corners_ = corner_store_.data();
    }
    const std::size_t triangles = mesh.triangle_count();
    if (triangles == 0) return;

    // The grid spans every vertex (a superset of the triangles' extent).
    const std::vector<Vec3>& vs = mesh.vertices();
    min_x_ = max_x_ = vs.front().x;
    min_z_ = max_z_ = vs.front().z;
    for (const Vec3& v : vs) {
        min_x_ = std::min(min_x_, v.x);
        max_x_ = std::max(max_x_, v.x);
        min_z_ = std::min(min_z_, v.z);
        max_z_ = std::max(max_z_, v.z);
    }
    const double ex = static_cast<double>(max_x_) - min_x_;
    const double ez = static_cast<double>(max_z_) - min_z_;
    margin_ = static_cast<float>(std::max({ex, ez, 1.0}) * kRimSlack);
    const double cells = std::max(1.0, static_cast<double>(triangles) / kTrianglesPerCell);
    if (ex > 0 && ez > 0) {
        const double nx = std::sqrt(cells * ex / ez);
        cells_x_ = clamp_cells(nx);
        cells_z_ = clamp_cells(cells / nx);
    } else {
        cells_x_ = ex > 0 ? clamp_cells(cells) : 1;
        cells_z_ = ez > 0 ? clamp_cells(cells) : 1;
    }
    cell_w_ = ex > 0 ? static_cast<float>(ex / cells_x_) : 0.0f;
    cell_h_ = ez > 0 ? static_cast<float>(ez / cells_z_) : 0.0f;
    inv_w_ = ex > 0 ? static_cast<float>(cells_x_ / ex) : 0.0f;
    inv_h_ = ez > 0 ? static_cast<float>(cells_z_ / ez) : 0.0f;
    // How far a triangle may reach from its centre and still be found from
    // the buckets next to its own; a little under a bucket, for rounding.
    // With one bucket across, every triangle is found.
    const float reach_x = cells_x_ == 1 ? kInfinity : cell_w_ * kReach;
    const float reach_z = cells_z_ == 1 ? kInfinity : cell_h_ * kReach;

    // Counting sort of the triangles by the bucket of their centre.
    const std::size_t cell_count = static_cast<std::size_t>(cells_x_) * cells_z_;
    std::vector<std::uint32_t> home(triangles);
    cell_start_.assign(cell_count + 1, 0);
    // Locals, so that the loop need not reload members after each store.
    const std::uint32_t* corners = corners_;
    const Vec3* v = vs.data();
    const float x0 = min_x_, z0 = min_z_, inv_w = inv_w_, inv_h = inv_h_;
    const auto last_x = static_cast<float>(cells_x_ - 1);
    const auto last_z = static_cast<float>(cells_z_ - 1);
    const auto columns = static_cast<std::uint32_t>(cells_x_);
    std::uint32_t* counts = cell_start_.data() + 1;
    float widest_x = 0, widest_z = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        const Vec3& a = v[corners[3 * t]];
        const Vec3& b = v[corners[3 * t + 1]];
        const Vec3& c = v[corners[3 * t + 2]];
        const float cx = (a.x + b.x + c.x) * (1.0f / 3);
        const float cz = (a.z + b.z + c.z) * (1.0f / 3);
        const float rx =
            std::max(std::max(a.x, b.x), c.x) - cx > cx - std::min(std::min(a.x, b.x), c.x)
                ? std::max(std::max(a.x, b.x), c.x) - cx
                : cx - std::min(std::min(a.x, b.x), c.x);
        const float rz =
            std::max(std::max(a.z, b.z), c.z) - cz > cz - std::min(std::min(a.z, b.z), c.z)
                ? std::max(std::max(a.z, b.z), c.z) - cz
                : cz - std::min(std::min(a.z, b.z), c.z);
        if (!(rx <= reach_x && rz <= reach_z)) {
            home[t] = kNoTriangle;
            wide_.push_back(static_cast<std::uint32_t>(t));
            continue;
        }
        widest_x = std::max(widest_x, rx);
        widest_z = std::max(widest_z, rz);
        // The bucket of the centre, clamped to the grid (NaN goes to 0).
        float fx = (cx - x0) * inv_w;
        float fz = (cz - z0) * inv_h;
        fx = fx > 0 ? (fx < last_x ? fx : last_x) : 0.0f;
        fz = fz > 0 ? (fz < last_z ? fz : last_z) : 0.0f;
        const std::uint32_t cell =
            static_cast<std::uint32_t>(fz) * columns + static_cast<std::uint32_t>(fx);
        home[t] = cell;
        ++counts[cell];
    }
    reach_x_ = widest_x;
    reach_z_ = widest_z;
    for (std::size_t i = 1; i <= cell_count; ++i) cell_start_[i] += cell_start_[i - 1];
    cell_items_.resize(cell_start_[cell_count]);
    std::vector<std::uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
    std::uint32_t* items = cell_items_.data();
    std::uint32_t* next = fill.data();
    for (std::size_t t = 0; t < triangles; ++t) {
        if (home[t] != kNoTriangle) items[next[home[t]]++] = static_cast<std::uint32_t>(t);
    }
}

void CollisionMesh::build_upright() const {
    ensure_buckets();
    upright_ready_ = true;
    // The same reach as the upright bucket search in intersect().
    search_x_ = reach_x_ * (1 + kEdgeSlack) + margin_;
    search_z_ = reach_z_ * (1 + kEdgeSlack) + margin_;
    // Left unwritten (and its pages untouched) until buckets are asked about.
    upright_.reset(new UprightTriangle[cell_items_.size()]);
    upright_bucket_ready_.assign(cell_start_.empty() ? 0 : cell_start_.size() - 1, 0);

    column_boxes_.clear();
    column_triangles_.clear();
    const std::size_t room = std::min(kFirstColumnEntries, 4 * cell_items_.size());
    column_boxes_.reserve(room);
    column_triangles_.reserve(room);
    column_rise_known_ = false;
    columns_x_ = columns_z_ = 0;
    search_x0_ = search_z0_ = kInfinity;
    search_x1_ = search_z1_ = -kInfinity;
    if (cell_items_.empty()) {
        columns_.reset();
        column_ready_.clear();
        return;
    }
    search_x0_ = min_x_ - margin_;
    search_x1_ = max_x_ + margin_;
    search_z0_ = min_z_ - margin_;
    search_z1_ = max_z_ + margin_;
    // Columns across an extent, one where it is so narrow that their
    // number over it would overflow a float (x - lo times that could be NaN).
    const auto across = [](double extent, std::int32_t cells, std::int32_t& count, float& inv) {
        count = 1;
        inv = 0;
        if (!(extent > 0)) return;
        const std::int32_t n = std::min(kColumnsPerBucket * cells, kMaxCellsPerSide);
        const auto f = static_cast<float>(n / extent);
        if (!std::isfinite(f)) return;
        count = n;
        inv = f;
    };
    across(static_cast<double>(max_x_) - min_x_, cells_x_, columns_x_, column_inv_w_);
    across(static_cast<double>(max_z_) - min_z_, cells_z_, columns_z_, column_inv_h_);
    last_column_x_ = static_cast<float>(columns_x_ - 1);
    last_column_z_ = static_cast<float>(columns_z_ - 1);
    const auto count = static_cast<std::size_t>(columns_x_) * columns_z_;
    columns_.reset(new Column[count]);
    column_ready_.assign(count, 0);
    find_reach();
}

namespace {

// The smallest float in (lo, hi] where `in` holds, for a test that fails at
// lo, holds at hi and, once it holds, holds for every larger float: a
// bisection over the floats in order.
template <class In>
float first_float_between(float lo, float hi, In in) {
    const auto ordered = [](float f) {
        std::int32_t i;
        std::memcpy(&i, &f, 4);
        return i < 0 ? -std::int64_t{i & 0x7fffffff} : std::int64_t{i};
    };
    const auto from_ordered = [](std::int64_t i) {
        const auto bits =
            static_cast<std::uint32_t>(i < 0 ? static_cast<std::uint32_t>(-i) | 0x80000000u
                                             : static_cast<std::uint32_t>(i));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    };
    std::int64_t a = ordered(lo), b = ordered(hi);
    while (b - a > 1) {
        const std::int64_t mid = a + (b - a) / 2;
        (in(from_ordered(mid)) ? b : a) = mid;
    }
    return from_ordered(b);
}

// The smallest finite float where such a test holds, looked for first
// within `width` of `guess`: minus infinity when it holds everywhere,
// infinity when nowhere.
template <class In>
float first_float_where(float guess, float width, In in) {
    constexpr float kBiggest = std::numeric_limits<float>::max();
    if (in(-kBiggest)) return -kInfinity;
    if (!in(kBiggest)) return kInfinity;
    // A good guess is a float or two off: walk a few floats from it first.
    if (std::isfinite(guess)) {
        float f = guess;
        if (in(f)) {
            for (int i = 0; i < 8; ++i) {
                const float below = std::nextafter(f, -kInfinity);
                if (!in(below)) return f;
                f = below;
            }
        } else {
            for (int i = 0; i < 8; ++i) {
                f = std::nextafter(f, kInfinity);
                if (in(f)) return f;
            }
        }
    }
    float lo = guess - width, hi = guess + width;
    if (!(lo > -kBiggest) || in(lo)) lo = -kBiggest;  // NaN included
    if (!(hi < kBiggest) || !in(hi)) hi = kBiggest;
    return first_float_between(lo, hi, in);
}

}  // namespace

void CollisionMesh::find_reach() const {
    // A query at x searches bucket columns cell_x(x - search_x_) to
    // cell_x(x + search_x_); both ends grow with x, so the xs that search
    // column b run from the first that reaches b from the left to the last
    // that does not yet pass it.
    const auto find = [](std::int32_t cells, float lo, float size, float search,
                             auto cell_of, std::vector<float>& low, std::vector<float>& high) {
        low.assign(static_cast<std::size_t>(cells), -kInfinity);
        high.assign(static_cast<std::size_t>(cells), kInfinity);
        const float width = 1e-3f * (std::fabs(lo) + size * static_cast<float>(cells) + search);
        for (std::int32_t b = 0; b < cells; ++b) {
            const float start = lo + size * static_cast<float>(b);
            if (b > 0) {
                low[b] = first_float_where(start - search, width,
                                           [&](float x) { return cell_of(x + search) >= b; });
            }
            if (b + 1 < cells) {
                const float after =
                    first_float_where(start + size + search, width,
                                      [&](float x) { return cell_of(x - search) >= b + 1; });
                high[b] = std::isinf(after) ? after : std::nextafter(after, -kInfinity);
            }
        }
    };
    find(cells_x_, min_x_, cell_w_, search_x_, [this](float x) { return cell_x(x); },
         reach_x_low_, reach_x_high_);
    find(cells_z_, min_z_, cell_h_, search_z_, [this](float z) { return cell_z(z); },
         reach_z_low_, reach_z_high_);
}

std::int32_t CollisionMesh::column_x(float x) const {
    const float f = (x - min_x_) * column_inv_w_;
    return static_cast<std::int32_t>(std::min(std::max(f, 0.0f), last_column_x_));
}

std::int32_t CollisionMesh::column_z(float z) const {
    const float f = (z - min_z_) * column_inv_h_;
    return static_cast<std::int32_t>(std::min(std::max(f, 0.0f), last_column_z_));
}

// A float x falls in column i >= 1 when (x - lo) * inv, rounded twice, is at
// least i: then x - lo is at least i / inv less a few parts in ten million.
// The bound below leaves ten times that (and the rounding of the double sum)
// and is rounded down to a float.
float CollisionMesh::column_low(float lo, float inv, std::int32_t i) {
    if (i <= 0) return -kInfinity;
    const double at = static_cast<double>(lo) + i / static_cast<double>(inv);
    const double bound = at - kColumnSlack * (std::fabs(static_cast<double>(lo)) + std::fabs(at));
    float f = static_cast<float>(bound);
    if (static_cast<double>(f) > bound) f = std::nextafter(f, -kInfinity);
    return f;
}

// Likewise, x falls below column i + 1 only when x - lo is under
// (i + 1) / inv and a few parts in ten million; the last column has no end.
float CollisionMesh::column_high(float lo, float inv, std::int32_t i, std::int32_t count) {
    if (i >= count - 1) return kInfinity;
    const double at = static_cast<double>(lo) + (i + 1) / static_cast<double>(inv);
    const double bound = at + kColumnSlack * (std::fabs(static_cast<double>(lo)) + std::fabs(at));
    float f = static_cast<float>(bound);
    if (static_cast<double>(f) < bound) f = std::nextafter(f, kInfinity);
    return f;
}

void CollisionMesh::build_column(std::size_t column, std::int32_t ix, std::int32_t iz,
                                 float rise) const {
    column_ready_[column] = 1;
    if (!column_rise_known_) {
        column_rise_known_ = true;
        column_rise_ = rise;
    }
    const float x0 = column_low(min_x_, column_inv_w_, ix);
    const float x1 = column_high(min_x_, column_inv_w_, ix, columns_x_);
    const float z0 = column_low(min_z_, column_inv_h_, iz);
    const float z1 = column_high(min_z_, column_inv_h_, iz, columns_z_);
    // No query from the column searches outside these buckets: the search's
    // reach is worked out in floats that round in the order of the point.
    const std::int32_t bx0 = cell_x(x0 - search_x_), bx1 = cell_x(x1 + search_x_);
    const std::int32_t bz0 = cell_z(z0 - search_z_), bz1 = cell_z(z1 + search_z_);
    Column& c = columns_[column];
    c.start = static_cast<std::uint32_t>(column_boxes_.size());
    // Row by row and bucket by bucket, as the search runs, so that the
    // entries keep its order.
    for (std::int32_t bz = bz0; bz <= bz1; ++bz) {
        const float reach_z0 = reach_z_low_[bz], reach_z1 = reach_z_high_[bz];
        for (std::int32_t bx = bx0; bx <= bx1; ++bx) {
            const float reach_x0 = reach_x_low_[bx], reach_x1 = reach_x_high_[bx];
            const std::size_t cell = static_cast<std::size_t>(bz) * cells_x_ + bx;
            ensure_upright_bucket(cell);
            const UprightTriangle* u = upright_.get() + cell_start_[cell];
            const UprightTriangle* end = upright_.get() + cell_start_[cell + 1];
            for (; u != end; ++u) {
                // Most miss the column by far; the cut box only shrinks.
                if (u->x0 > x1 || u->x1 < x0 || u->z0 > z1 || u->z1 < z0) continue;
                const float lo_x = u->x0 > reach_x0 ? u->x0 : reach_x0;
                const float hi_x = u->x1 < reach_x1 ? u->x1 : reach_x1;
                const float lo_z = u->z0 > reach_z0 ? u->z0 : reach_z0;
                const float hi_z = u->z1 < reach_z1 ? u->z1 : reach_z1;
                if (lo_x > x1 || hi_x < x0 || lo_z > z1 || hi_z < z0) continue;
                if (lo_x > hi_x || lo_z > hi_z) continue;
                column_boxes_.push_back({lo_x, -hi_x, lo_z, -hi_z});
                ColumnTriangle t{{u->a[0], u->a[1], u->a[2]},
                                 {u->e1[0], u->e1[1], u->e1[2]},
                                 {u->e2[0], u->e2[1], u->e2[2]},
                                 0,
                                 0,
                                 0,
                                 u->triangle,
                                 ColumnTriangle::Loose};
                if (!u->loose) {
                    t.kind = upright_factors(column_rise_, u->e1, u->e2, t.px, t.pz, t.inv)
                                 ? ColumnTriangle::Kept
                                 : ColumnTriangle::Missed;
                }
                column_triangles_.push_back(t);
            }
        }
    }
    c.count = static_cast<std::uint32_t>(column_boxes_.size()) - c.start;
}

std::int32_t CollisionMesh::columns_x() const {
    ensure_upright();
    return columns_x_;
}

std::int32_t CollisionMesh::columns_z() const {
    ensure_upright();
    return columns_z_;
}

float CollisionMesh::column_start_x(std::int32_t i) const {
    ensure_upright();
    return first_float_where(min_x_ + static_cast<float>(i) / column_inv_w_, 1e-3f * (std::fabs(min_x_) + std::fabs(max_x_)),
                             [&](float x) { return column_x(x) >= i; });
}

float CollisionMesh::column_start_z(std::int32_t i) const {
    ensure_upright();
    return first_float_where(min_z_ + static_cast<float>(i) / column_inv_h_, 1e-3f * (std::fabs(min_z_) + std::fabs(max_z_)),
                             [&](float z) { return column_z(z) >= i; });
}

void CollisionMesh::build_upright_bucket(std::size_t cell) const {
    upright_bucket_ready_[cell] = 1;
    const Vec3* v = mesh_->vertices().data();
    const auto sane = [](float c) { return std::fabs(c) <= static_cast<float>(kSaneCoordinate); };
    constexpr auto shape = static_cast<float>(kMinShadowShape);
    constexpr auto growth = static_cast<float>(kBoxGrowth);
    constexpr auto shortest = static_cast<float>(kSaneLow * kSaneLow);
    for (std::uint32_t k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k) {
        const std::uint32_t tri = cell_items_[k];
        const Vec3& a = v[corners_[3 * tri]];
        const Vec3& b = v[corners_[3 * tri + 1]];
        const Vec3& c = v[corners_[3 * tri + 2]];
        const Vec3 e1 = b - a;
        const Vec3 e2 = c - a;
        UprightTriangle& u = upright_[k];
        u = {-kInfinity,         kInfinity,          -kInfinity, kInfinity, {a.x, a.y, a.z},
             {e1.x, e1.y, e1.z}, {e2.x, e2.y, e2.z}, tri,        true};
        if (!(sane(a.x) && sane(a.y) && sane(a.z) && sane(b.x) && sane(b.y) && sane(b.z) &&
              sane(c.x) && sane(c.y) && sane(c.z))) {
            continue;
        }
        const float e3x = c.x - b.x, e3z = c.z - b.z;
        const float longest = std::max(
            std::max(e1.x * e1.x + e1.z * e1.z, e2.x * e2.x + e2.z * e2.z), e3x * e3x + e3z * e3z);
        const float twice_area = std::fabs(e1.x * e2.z - e1.z * e2.x);
        if (longest >= shortest && twice_area >= shape * longest) {
            // Rounding the grown bounds to floats may give back a little of
            // the growth, never more than half of it.
            const float grow = growth * std::sqrt(longest);
            u.x0 = std::min(std::min(a.x, b.x), c.x) - grow;
            u.x1 = std::max(std::max(a.x, b.x), c.x) + grow;
            u.z0 = std::min(std::min(a.z, b.z), c.z) - grow;
            u.z1 = std::max(std::max(a.z, b.z), c.z) + grow;
            u.loose = false;
        }
    }
}

std::size_t CollisionMesh::boxed_triangles() const {
    const std::size_t loose = loose_triangles();  // builds the buckets first
    return cell_items_.size() - loose;
}

std::size_t CollisionMesh::loose_triangles() const {
    ensure_upright();
    std::size_t loose = 0;
    for (std::size_t cell = 0; cell < upright_bucket_ready_.size(); ++cell) {
        ensure_upright_bucket(cell);
        for (std::uint32_t k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k) {
            if (upright_[k].loose) ++loose;
        }
    }
    return loose;
}

void CollisionMesh::test_triangle(std::uint32_t tri, const Vec3& o, const Vec3& d, float t_lo,
                                  float t_hi, Pick pick, LineHit& best) const {
    const std::vector<Vec3>& vs = mesh_->vertices();
    float t;
    if (!line_triangle(o, d, vs[corners_[3 * tri]], vs[corners_[3 * tri + 1]],
                       vs[corners_[3 * tri + 2]], t)) {
        return;
    }
    if (t < t_lo || t > t_hi) return;
    if (pick == Pick::Nearest ? t < best.t : t > best.t) best = {t, tri};
}

void CollisionMesh::test_cells(std::int32_t x0, std::int32_t x1, std::int32_t z0, std::int32_t z1,
                               const Vec3& o, const Vec3& d, float t_lo, float t_hi, Pick pick,
                               LineHit& best) const {
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, cells_x_ - 1);
    z1 = std::min(z1, cells_z_ - 1);
    for (std::int32_t iz = z0; iz <= z1; ++iz) {
        for (std::int32_t ix = x0; ix <= x1; ++ix) {
            const std::size_t cell = static_cast<std::size_t>(iz) * cells_x_ + ix;
            for (std::uint32_t k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k) {
                test_triangle(cell_items_[k], o, d, t_lo, t_hi, pick, best);
            }
        }
    }
}

std::optional<CollisionMesh::LineHit> CollisionMesh::intersect(const Vec3& o, const Vec3& d,
                                                               float t_lo, float t_hi,
                                                               Pick pick) const {
    ensure_buckets();
    if (cells_x_ == 0 || !finite(o) || !finite(d)) return std::nullopt;
    LineHit best{pick == Pick::Nearest ? kInfinity : -kInfinity, kNoTriangle};
    for (std::uint32_t tri : wide_) test_triangle(tri, o, d, t_lo, t_hi, pick, best);

    // Clip the line's x-z shadow to the grid. A little slack, so that a spot
    // on the rim that came back from world space a rounding error outside
    // still finds the rim's triangles.
    float t0 = t_lo, t1 = t_hi;
    const auto clip = [&](float origin, float dir, float lo, float hi) {
        if (dir == 0) return origin >= lo && origin <= hi;
        float ta = (lo - origin) / dir;
        float tb = (hi - origin) / dir;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        return true;
    };
    const float m = margin_;
    const bool inside = clip(o.x, d.x, min_x_ - m, max_x_ + m) &&
                        clip(o.z, d.z, min_z_ - m, max_z_ + m) && t0 <= t1;
    if (inside && !cell_items_.empty()) {
        const bool upright = d.x == 0 && d.z == 0;  // the shadow is a single point
        if (upright) {
            // Only the buckets whose triangles can reach the point.
            const float rx = reach_x_ * (1 + kEdgeSlack) + m;
            const float rz = reach_z_ * (1 + kEdgeSlack) + m;
            test_cells(cell_x(o.x - rx), cell_x(o.x + rx), cell_z(o.z - rz), cell_z(o.z + rz), o, d,
                       t_lo, t_hi, pick, best);
            if (best.triangle == kNoTriangle) return std::nullopt;
            return best;
        }
        const float t_start = t0;
        std::int32_t ix = cell_x(o.x + d.x * t_start);
        std::int32_t iz = cell_z(o.z + d.z * t_start);

        // Walk the buckets the shadow crosses, in order along the line. Each
        // step adds the row or column of neighbours that comes into reach;
        // the walk only ever moves one way along each axis, so no bucket is
        // looked at twice.
        const std::int32_t step_x = d.x > 0 ? 1 : -1;
        const std::int32_t step_z = d.z > 0 ? 1 : -1;
        const auto first_boundary = [](float origin, float dir, float lo, float size,
                                       std::int32_t cell) {
            if (dir == 0) return kInfinity;
            const float edge = lo + static_cast<float>(cell + (dir > 0 ? 1 : 0)) * size;
            return (edge - origin) / dir;
        };
        float next_x = first_boundary(o.x, d.x, min_x_, cell_w_, ix);
        float next_z = first_boundary(o.z, d.z, min_z_, cell_h_, iz);
        const float delta_x = d.x != 0 ? cell_w_ / std::fabs(d.x) : kInfinity;
        const float delta_z = d.z != 0 ? cell_h_ / std::fabs(d.z) : kInfinity;

        test_cells(ix - 1, ix + 1, iz - 1, iz + 1, o, d, t_lo, t_hi, pick, best);
        for (;;) {
            const float exit = std::min(next_x, next_z);
            // A nearer crossing than the best so far would lie in a bucket
            // already in reach.
            if (pick == Pick::Nearest && best.triangle != kNoTriangle && best.t <= exit) break;
            if (exit > t1 || std::isinf(exit)) break;
            if (next_x < next_z) {
                ix += step_x;
                next_x += delta_x;
                if (ix < 0 || ix >= cells_x_) break;
                const std::int32_t col = ix + step_x;
                test_cells(col, col, iz - 1, iz + 1, o, d, t_lo, t_hi, pick, best);
            } else {
                iz += step_z;
                next_z += delta_z;
                if (iz < 0 || iz >= cells_z_) break;
                const std::int32_t row = iz + step_z;
                test_cells(ix - 1, ix + 1, row, row, o, d, t_lo, t_hi, pick, best);
            }
        }
    }
    if (best.triangle == kNoTriangle) return std::nullopt;
    return best;
}

namespace {

}  // namespace

[[gnu::always_inline]] inline std::optional<float> CollisionMesh::highest_on_upright_line(
    const Vec3& o, const Vec3& d) const {
    // The steps of intersect() for an upright line, on the same triangles
    // in the same order.
    ensure_upright();
    LineHit best{-kInfinity, kNoTriangle};
    if (!wide_.empty()) {
        if (!std::isfinite(o.x) || !std::isfinite(o.z)) return std::nullopt;
        for (std::uint32_t tri : wide_)
            test_triangle(tri, o, d, -kInfinity, kInfinity, Pick::Farthest, best);
    }
    // Within finite bounds (empty without bucketed triangles), so o.x and
    // o.z are finite past here.
    if (o.x >= search_x0_ && o.x <= search_x1_ && o.z >= search_z0_ && o.z <= search_z1_) {
        const std::int32_t ix = column_x(o.x), iz = column_z(o.z);
        const std::size_t column = static_cast<std::size_t>(iz) * columns_x_ + ix;
        const float dy = d.y;
        if (!column_ready_[column]) build_column(column, ix, iz, dy);
        const Column c = columns_[column];
        const bool kept = dy == column_rise_;
        // The kind whose kept factors this query may use (none for another rise).
        const auto with_factors = kept ? ColumnTriangle::Kept : ColumnTriangle::Kind{~0u};
        const ColumnBox* boxes = column_boxes_.data() + c.start;
        const ColumnTriangle* triangles = column_triangles_.data() + c.start;
#if defined(__SSE2__)
        const __m128 point = _mm_setr_ps(o.x, -o.x, o.z, -o.z);
#endif
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const ColumnBox& box = boxes[i];
#if defined(__SSE2__)
            if (_mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(&box.x0), point)) != 15) continue;
#else
            if (!(box.x0 <= o.x && box.minus_x1 <= -o.x && box.z0 <= o.z &&
                  box.minus_z1 <= -o.z)) {
                continue;
            }
#endif
            const ColumnTriangle& u = triangles[i];
            float t;
            if (u.kind == with_factors) {
                if (upright_crossing(o, dy, u.a, u.e1, u.e2, u.px, u.pz, u.inv, t) && t > best.t)
                    best = {t, u.triangle};
            } else if (u.kind == ColumnTriangle::Loose) {
                test_triangle(u.triangle, o, d, -kInfinity, kInfinity, Pick::Farthest, best);
            } else if (!kept && upright_line_triangle(o, dy, u.a, u.e1, u.e2, t) && t > best.t) {
                best = {t, u.triangle};
            }
        }
    }
    if (best.triangle == kNoTriangle) return std::nullopt;
    return best.t;
}

void CollisionMesh::remember_pose(std::uint64_t version) const {
    pose_version_ = version;
    pose_known_ = true;
    const Object& self = object();
    const Vec3 position = self.position();
    const Quat rotation = self.rotation();
    // A plain translation: inverse_transform_point adds only zeros to the
    // offsets from the position and divides them by one, which leaves any
    // offset that is finite and not zero (a zero's sign could change) as it is.
    const float below = 0 - position.y;
    const float above = 1 - position.y;
    const auto plain = [](float f) { return f != 0 && std::isfinite(f); };
    plain_pose_ = rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 1 &&
                  self.lossy_scale() == Vec3{1, 1, 1} && plain(below) && plain(above);
    pose_x_ = position.x;
    pose_z_ = position.z;
    pose_below_ = below;
    pose_up_ = above - below;
    pose_upright_ = upright_query(pose_below_, pose_up_);
}

bool CollisionMesh::upright_query(float origin_y, float up) {
    return std::fabs(up) >= kSaneLow && std::fabs(up) <= kSaneHigh &&
           std::fabs(origin_y) <= kSaneCoordinate;
}

std::optional<float> CollisionMesh::height_at(float world_x, float world_z) const {
    if (!mesh_) return std::nullopt;
    const std::uint64_t version = object().transform_version();
    if (!pose_known_ || version != pose_version_) remember_pose(version);
    const float x = world_x - pose_x_;
    const float z = world_z - pose_z_;
    // What the general path works out, without its arithmetic. Offsets that
    // are infinite are left to the line search, which answers nothing for
    // them as the general path does (and does for a NaN).
    if (plain_pose_ && pose_upright_ && std::fabs(x) > 0 && std::fabs(z) > 0)
        return highest_on_upright_line({x, pose_below_, z}, {0, pose_up_, 0});
    return height_at_otherwise(world_x, world_z);
}

std::optional<float> CollisionMesh::height_at_otherwise(float world_x, float world_z) const {
    if (plain_pose_) {
        const float x = world_x - pose_x_;
        const float z = world_z - pose_z_;
        if (std::fabs(x) > 0 && std::fabs(z) > 0) {
            const auto hit = intersect({x, pose_below_, z}, {0, pose_up_, 0}, -kInfinity,
                                       kInfinity, Pick::Farthest);
            if (!hit) return std::nullopt;
            return hit->t;
        }
    }
    // The vertical world line (x, s, z) in mesh space; s is the world height.
    const Object& self = object();
    const Vec3 o = self.inverse_transform_point({world_x, 0, world_z});
    const Vec3 d = self.inverse_transform_point({world_x, 1, world_z}) - o;
    if (!finite(o) || !finite(d)) return std::nullopt;  // as intersect() answers
    if (d.x == 0 && d.z == 0 && upright_query(o.y, d.y)) return highest_on_upright_line(o, d);
    const auto hit = intersect(o, d, -kInfinity, kInfinity, Pick::Farthest);
    if (!hit) return std::nullopt;
    return hit->t;
}

std::optional<float> CollisionMesh::height_at_by_line_search(float world_x, float world_z) const {
    if (!mesh_) return std::nullopt;
    const Object& self = object();
    // The vertical world line (x, s, z) in mesh space; s is the world height.
    const Vec3 o = self.inverse_transform_point({world_x, 0, world_z});
    const Vec3 d = self.inverse_transform_point({world_x, 1, world_z}) - o;
    const auto hit = intersect(o, d, -kInfinity, kInfinity, Pick::Farthest);
    if (!hit) return std::nullopt;
    return hit->t;
}

std::optional<RaycastHit> CollisionMesh::raycast(const Vec3& origin, const Vec3& direction,
                                                 float max_distance) const {
    if (!mesh_ || !(max_distance >= 0)) return std::nullopt;
    const Vec3 dir = normalized(direction);
    if (dir == Vec3{}) return std::nullopt;
    const Object& self = object();
    const Vec3 o = self.inverse_transform_point(origin);
    const Vec3 d = self.inverse_transform_point(origin + dir) - o;
    const auto hit = intersect(o, d, 0.0f, max_distance, Pick::Nearest);
    if (!hit) return std::nullopt;
    const std::vector<Vec3>& vs = mesh_->vertices();
    const Vec3 a = self.transform_point(vs[corners_[3 * hit->triangle]]);
    const Vec3 b = self.transform_point(vs[corners_[3 * hit->triangle + 1]]);
    const Vec3 c = self.transform_point(vs[corners_[3 * hit->triangle + 2]]);
    Vec3 normal = normalized(cross(b - a, c - a));
    if (dot(normal, dir) > 0) normal = -normal;
    return RaycastHit{origin + dir * hit->t, normal, hit->t};
}

}  // namespace gb
