#include "platform/mesh/mesh.hpp"

#include <algorithm>
#include <string>

#include "platform/engine/errors.hpp"

namespace gb {

namespace {

constexpr std::int32_t kMaxGridQuads = 1024;

}  // namespace

const std::vector<std::uint32_t>& Mesh::sub_mesh(std::int32_t index) const {
    return checked_at(sub_meshes, index, "the sub-meshes");
}

std::size_t Mesh::triangle_count() const {
    std::size_t count = 0;
    for (const auto& indices : sub_meshes) count += indices.size() / 3;
    return count;
}

void Mesh::recalculate_bounds() {
    if (vertices.empty()) {
        bounds_min = bounds_max = Vec3{};
        return;
    }
    Vec3 lo = vertices.front();
    Vec3 hi = lo;
    for (const Vec3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_min = lo;
    bounds_max = hi;
}

void Mesh::check_indices() const {
    const std::size_t n = vertices.size();
    for (std::size_t s = 0; s < sub_meshes.size(); ++s) {
        const auto& indices = sub_meshes[s];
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

void Mesh::recalculate_normals() {
    // The index check rides along with the sums (one pass over the indices);
    // the sums go to their own list so that a failed check leaves the normals be.
    const std::size_t n = vertices.size();
    bool whole = true;
    for (const auto& indices : sub_meshes) whole = whole && indices.size() % 3 == 0;
    // With no normals yet there is nothing to keep: their reserved room is used.
    std::vector<Vec3> sums;
    if (normals.empty()) sums.swap(normals);
    sums.assign(n, Vec3{});
    for (const auto& indices : sub_meshes) {
        for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
            const std::uint32_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
            if (a >= n || b >= n || c >= n) {
                whole = false;
                break;
            }
            // The cross product is twice the face area long: the sum is area-weighted.
            const Vec3 face = cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            sums[a] += face;
            sums[b] += face;
            sums[c] += face;
        }
        if (!whole) break;
    }
    if (!whole) check_indices();  // names the first fault, as a check up front would
    // (the sums are dropped on the way out; normals that were empty stay empty)
    for (Vec3& v : sums) v = normalized(v);
    normals = std::move(sums);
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
    mesh.vertices.reserve(std::size_t{side} * side);
    const float step_x = size.x / static_cast<float>(quads);
    const float step_z = size.y / static_cast<float>(quads);
    for (std::uint32_t j = 0; j < side; ++j) {
        // The last row and column land exactly on the extent.
        const float z = j + 1 == side ? size.y : static_cast<float>(j) * step_z;
        for (std::uint32_t i = 0; i < side; ++i) {
            const float x = i + 1 == side ? size.x : static_cast<float>(i) * step_x;
            mesh.vertices.push_back({x, 0, z});
        }
    }
    const auto rows = static_cast<std::uint32_t>(quads);
    const auto band_count = static_cast<std::uint32_t>(bands);
    std::uint32_t row = 0;
    for (std::uint32_t b = 0; b < band_count; ++b) {
        const std::uint32_t band_rows = rows / band_count + (b < rows % band_count ? 1 : 0);
        std::vector<std::uint32_t> indices;
        indices.reserve(std::size_t{band_rows} * rows * 6);
        for (std::uint32_t j = row; j < row + band_rows; ++j) {
            for (std::uint32_t i = 0; i < rows; ++i) {
                const std::uint32_t a = j * side + i;  // (i, j)
                const std::uint32_t c = a + 1;         // (i + 1, j)
                const std::uint32_t bb = a + side;     // (i, j + 1)
                const std::uint32_t d = bb + 1;        // (i + 1, j + 1)
                indices.insert(indices.end(), {a, bb, c, c, bb, d});
            }
        }
        row += band_rows;
        mesh.sub_meshes.push_back(std::move(indices));
    }
    mesh.recalculate_bounds();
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
    Mesh mesh;
    std::vector<std::uint32_t> indices;
    for (const Face& f : faces) {
        const Vec3 c = center + f.out;
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(),
                             {c - f.u - f.v, c + f.u - f.v, c + f.u + f.v, c - f.u + f.v});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh.sub_meshes.push_back(std::move(indices));
    mesh.colours.assign(mesh.vertices.size(), colour);
    mesh.recalculate_bounds();
    mesh.recalculate_normals();
    return mesh;
}

}  // namespace gb
