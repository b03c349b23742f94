/*
 * Holds a mesh's vertices, index lists, normals and colours, and builds grid and box meshes.
 * Normals and colours can be left pending and are then made from the vertices at the first
 * reading, under the settling_ lock. Whatever changes vertices or indices therefore calls settle()
 * first, so that pending parts are made from the data they were asked for. Index lists sit in an
 * immutable shared object, which lets copies of a mesh use the same one.
 */
#include "platform/mesh/mesh.hpp"

#include <algorithm>
#include <string>

#include "platform/engine/errors.hpp"

namespace gb {

namespace {

constexpr std::int32_t kMaxGridQuads = 1024;

}  // namespace

namespace {

const std::vector<Mesh::IndexList> kNoLists;

}  // namespace

// Gathers once what check_indices and triangle_count need later. The lists 0 1 2 2 1 3 give two
// triangles and needed = 4, the smallest vertex count that covers index 3.
Mesh::Indices::Indices(std::vector<IndexList> lists_in) : lists(std::move(lists_in)) {
    for (const IndexList& indices : lists) {
        whole = whole && indices.size() % 3 == 0;
        triangles += indices.size() / 3;
        // An empty list names no vertex; without this skip it would ask for one.
        if (indices.empty()) continue;
        std::uint32_t highest = 0;
        for (std::uint32_t index : indices) highest = std::max(highest, index);
        // Widened before adding 1, since the largest 32-bit index would otherwise wrap to 0 and
        // pass as needing nothing.
        needed = std::max(needed, std::uint64_t{highest} + 1);
    }
}

// --- Copies ------------------------------------------------------------------------

Mesh::Mesh(const Mesh& other) {
    copy_from(other);
}

Mesh::Mesh(Mesh&& other) noexcept {
    move_from(other);
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) copy_from(other);
    return *this;
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this != &other) move_from(other);
    return *this;
}

// Only the source is locked, so no other thread may be using the target. The lock also keeps each
// pending flag in step with its data, because the make_pending functions change both under it.
void Mesh::copy_from(const Mesh& other) {
    // `other` may be settling on another thread: its pending part is read under its lock.
    const std::lock_guard<std::mutex> lock(other.settling_);
    vertices_ = other.vertices_;
    indices_ = other.indices_;
    normals_ = other.normals_;
    colours_ = other.colours_;
    colour_maker_ = other.colour_maker_;
    normals_pending_.store(other.normals_pending_.load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
    colours_pending_.store(other.colours_pending_.load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
    bounds_min = other.bounds_min;
    bounds_max = other.bounds_max;
}

// Takes no lock, so neither mesh may be in use on another thread.
void Mesh::move_from(Mesh& other) noexcept {
    vertices_ = std::move(other.vertices_);
    indices_ = std::move(other.indices_);
    normals_ = std::move(other.normals_);
    colours_ = std::move(other.colours_);
    colour_maker_ = std::move(other.colour_maker_);
    normals_pending_.store(other.normals_pending_.load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
    colours_pending_.store(other.colours_pending_.load(std::memory_order_relaxed),
                           std::memory_order_relaxed);
    bounds_min = other.bounds_min;
    bounds_max = other.bounds_max;
    // The source has lost its data and its colour maker; a flag left set would make its next
    // reading call a null maker.
    other.normals_pending_.store(false, std::memory_order_relaxed);
    other.colours_pending_.store(false, std::memory_order_relaxed);
}

// --- Vertices and triangles ----------------------------------------------------------

std::vector<Vec3>& Mesh::edit_vertices() {
    // Fetch the reference again after recalculate_normals() or set_colours_later(): edits through
    // an older one would reach the vertices that pending parts are still to be made from.
    settle();
    return vertices_;
}

// The bounds are left alone, so callers follow up with recalculate_bounds().
void Mesh::set_vertices(std::vector<Vec3> vertices) {
    settle();
    vertices_ = std::move(vertices);
}

const std::vector<Mesh::IndexList>& Mesh::sub_meshes() const {
    return indices_ ? indices_->lists : kNoLists;
}

void Mesh::set_sub_meshes(std::vector<IndexList> lists) {
    settle();
    // A new object replaces the old one instead of changing it, so meshes that share the old lists
    // are not affected.
    indices_ = std::make_shared<const Indices>(std::move(lists));
}

// Shares the lists along with the facts gathered about them. Whether they fit this mesh's own
// vertex count is left to check_indices().
void Mesh::share_sub_meshes(const Mesh& other) {
    settle();
    indices_ = other.indices_;
}

const Mesh::IndexList& Mesh::sub_mesh(std::int32_t index) const {
    return checked_at(sub_meshes(), index, "the sub-meshes");
}

std::size_t Mesh::triangle_count() const {
    return indices_ ? indices_->triangles : 0;
}

// --- Colours and normals -------------------------------------------------------------

const std::vector<Color>& Mesh::colours() const {
    settle_colours();
    return colours_;
}

// Setting (or reading) one of colours and normals leaves the other one
// pending: both are made from the vertices, which stay as they are.
void Mesh::set_colours(std::vector<Color> colours) {
    colours_ = std::move(colours);
    // Dropping the maker and the flag keeps a later reading from overwriting these colours.
    colour_maker_.reset();
    colours_pending_.store(false, std::memory_order_relaxed);
}

// A null maker leaves nothing pending and the present colours in place.
void Mesh::set_colours_later(std::shared_ptr<const ColourMaker> maker) {
    colour_maker_ = std::move(maker);
    colours_pending_.store(colour_maker_ != nullptr, std::memory_order_relaxed);
}

const std::vector<Vec3>& Mesh::normals() const {
    settle_normals();
    return normals_;
}

void Mesh::set_normals(std::vector<Vec3> normals) {
    normals_ = std::move(normals);
    normals_pending_.store(false, std::memory_order_relaxed);
}

void Mesh::make_pending_normals() const {
    const std::lock_guard<std::mutex> lock(settling_);
    if (!normals_pending_.load(std::memory_order_relaxed)) return;  // another thread was first
    normals_ = smooth_normals();
    // Release order makes the finished normals visible to a thread that sees the cleared flag
    // through an acquire load.
    normals_pending_.store(false, std::memory_order_release);
}

// If the maker throws, the flag and the maker both stay, so the next reading tries again. After a
// success the maker is let go, along with whatever it holds.
void Mesh::make_pending_colours() const {
    const std::lock_guard<std::mutex> lock(settling_);
    if (!colours_pending_.load(std::memory_order_relaxed)) return;
    colours_ = (*colour_maker_)(vertices_);
    colour_maker_.reset();
    colours_pending_.store(false, std::memory_order_release);
}

// --- Bounds, normals and the index check -----------------------------------------------

void Mesh::recalculate_bounds() {
    if (vertices_.empty()) {
        bounds_min = bounds_max = Vec3{};
        return;
    }
    // Starting from a real vertex instead of zero keeps the box from stretching to the origin.
    Vec3 lo = vertices_.front();
    Vec3 hi = lo;
    for (const Vec3& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_min = lo;
    bounds_max = hi;
}

void Mesh::check_indices() const {
    // What the lists need was found when they were made: a sound mesh costs nothing here.
    if (!indices_ || (indices_->whole && indices_->needed <= vertices_.size())) return;
    // Reached only when some list is at fault; this second pass finds the first such list to name
    // it in the error. With 4 vertices, an index of 4 gives needed = 5 and fails here as vertex 4
    // of 4.
    const std::size_t n = vertices_.size();
    const std::vector<IndexList>& lists = indices_->lists;
    for (std::size_t s = 0; s < lists.size(); ++s) {
        const auto& indices = lists[s];
        if (indices.size() % 3 != 0) {
            throw StepError("sub-mesh " + std::to_string(s) + " has " +
                            std::to_string(indices.size()) + " indices, not whole triangles");
        }
        std::uint32_t highest = 0;
        for (std::uint32_t index : indices) highest = std::max(highest, index);
        if (!indices.empty() && highest >= n) {
            throw StepError("sub-mesh " + std::to_string(s) + " names vertex " +
                            std::to_string(highest) + " of " + std::to_string(n));
        }
    }
}

// The check comes first because smooth_normals() indexes the vertices unchecked, possibly much
// later. When it throws, the flag is untouched and the earlier normals stay.
void Mesh::recalculate_normals() {
    check_indices();
    // Pending colours stay pending: they are made from these same vertices.
    normals_pending_.store(true, std::memory_order_relaxed);
}

// Sums are kept per vertex index, so triangles that share an index blend even across sub-meshes,
// while separate vertices at the same position keep separate normals.
std::vector<Vec3> Mesh::smooth_normals() const {
    const std::size_t n = vertices_.size();
    std::vector<Vec3> sums(n, Vec3{});
    for (const IndexList& indices : sub_meshes()) {
        for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
            const std::uint32_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
            // The cross product is twice the face area long: the sum is area-weighted.
            const Vec3 face = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            sums[a] += face;
            sums[b] += face;
            sums[c] += face;
        }
    }
    for (Vec3& v : sums) v = normalized(v);
    return sums;
}

Mesh make_grid_mesh(Vec2 size, std::int32_t quads, std::int32_t bands) {
    if (quads < 1 || quads > kMaxGridQuads) {
        throw StepError("a grid needs 1 to " + std::to_string(kMaxGridQuads) +
                        " quads per side, not " + std::to_string(quads));
    }
    if (bands < 1 || bands > quads) {
        throw StepError("a grid of " + std::to_string(quads) + " rows cannot be split into " +
                        std::to_string(bands) + " sub-meshes");
    }
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) {
        throw StepError("a grid needs a finite size");
    }
    const auto side = static_cast<std::uint32_t>(quads) + 1;
    Mesh mesh;
    std::vector<Vec3> vertices;
    vertices.reserve(std::size_t{side} * side);
    const float step_x = size.x / static_cast<float>(quads);
    const float step_z = size.y / static_cast<float>(quads);
    for (std::uint32_t j = 0; j < side; ++j) {
        // The last row and column land exactly on the extent.
        const float z = j + 1 == side ? size.y : static_cast<float>(j) * step_z;
        for (std::uint32_t i = 0; i < side; ++i) {
            const float x = i + 1 == side ? size.x : static_cast<float>(i) * step_x;
            vertices.push_back({x, 0, z});
        }
    }
    const auto rows = static_cast<std::uint32_t>(quads);
    const auto band_count = static_cast<std::uint32_t>(bands);
    std::vector<Mesh::IndexList> lists;
    lists.reserve(band_count);
    std::uint32_t row = 0;
    for (std::uint32_t b = 0; b < band_count; ++b) {
        // The remainder goes to the first bands, one row each: 10 rows in 4 bands become 3, 3, 2
        // and 2.
        const std::uint32_t band_rows = rows / band_count + (b < rows % band_count ? 1 : 0);
        std::vector<std::uint32_t> indices;
        indices.reserve(std::size_t{band_rows} * rows * 6);
        for (std::uint32_t j = row; j < row + band_rows; ++j) {
            for (std::uint32_t i = 0; i < rows; ++i) {
                const std::uint32_t a = j * side + i;  // (i, j)
                const std::uint32_t c = a + 1;         // (i + 1, j)
                const std::uint32_t bb = a + side;     // (i, j + 1)
                const std::uint32_t d = bb + 1;        // (i + 1, j + 1)
                // Both triangles are wound so that their normals point to +y when both sizes are
                // positive. With 2 quads a side, the quad at i = 0, j = 1 has a = 3, c = 4, bb =
                // 6, d = 7 and gives 3 6 4 and 4 6 7.
                indices.insert(indices.end(), {a, bb, c, c, bb, d});
            }
        }
        row += band_rows;
        lists.push_back(std::move(indices));
    }
    mesh.set_vertices(std::move(vertices));
    mesh.set_sub_meshes(std::move(lists));
    mesh.recalculate_bounds();
    // Comes after the index lists, which it checks. The normals are still pending on return, and a
    // caller that reshapes the grid must recalculate bounds and normals again.
    mesh.recalculate_normals();
    return mesh;
}

Mesh make_box_mesh(const Vec3& size, const Vec3& center, const Color& colour) {
    const Vec3 half = size * 0.5f;
    const Vec3 x{half.x, 0, 0}, y{0, half.y, 0}, z{0, 0, half.z};
    // Each face: its outward offset from the centre and two half-edges u, v
    // with cross(u, v) pointing outward.
    struct Face {
        Vec3 out, u, v;
    };
    const Face faces[] = {{x, y, z}, {-x, z, y}, {y, z, x}, {-y, x, z}, {z, x, y}, {-z, y, x}};
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    // Each face gets four vertices of its own, 24 in all, so normals are not blended across the
    // box's edges.
    for (const Face& f : faces) {
        const Vec3 c = center + f.out;
        const auto base = static_cast<std::uint32_t>(vertices.size());
        // Corners go round the face from -u -v, so both triangles keep the direction of cross(u,
        // v). For a box of size 2 at the origin the first face runs (1, -1, -1), (1, 1, -1), (1,
        // 1, 1), (1, -1, 1).
        vertices.insert(vertices.end(),
                        {c - f.u - f.v, c + f.u - f.v, c + f.u + f.v, c - f.u + f.v});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    Mesh mesh;
    // Must come before the move below, as it takes the vertex count from the local list.
    mesh.set_colours(std::vector<Color>(vertices.size(), colour));
    mesh.set_vertices(std::move(vertices));
    mesh.set_sub_meshes({std::move(indices)});
    mesh.recalculate_bounds();
    mesh.recalculate_normals();
    return mesh;
}

}  // namespace gb
