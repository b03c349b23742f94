#include "level/mesh_terrain_generator.hpp"

#include <utility>

#include "level/terrain_rand.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/object.hpp"
#include "platform/engine/world.hpp"
#include "platform/mesh/collision_mesh.hpp"
#include "platform/mesh/mesh_view.hpp"
#include "platform/mesh/noise.hpp"

namespace gb {

float inverse_lerp(float a, float b, float v) {
    if (a == b) return 0;
    const float t = (v - a) / (b - a);
    return t < 0 ? 0.0f : (t > 1 ? 1.0f : t);
}

MeshTerrainGenerator::MeshTerrainGenerator() {
    register_operation("StartMeshGeneration", [this] { StartMeshGeneration(); });
    register_operation("SubMeshColor", [this] { SubMeshColor(); });
}

void MeshTerrainGenerator::fields(FieldVisitor& v) {
    field(v, "power", power);
    field(v, "scale", scale);
    field(v, "offset", offset);
    field(v, "gradient", gradient);
    field(v, "meshCombiner", meshCombiner);
    field(v, "changeOnlySubmeshColor", changeOnlySubmeshColor);
    field(v, "randomColor", randomColor);
    field(v, "subMeshNr", subMeshNr);
    field(v, "useBorder", useBorder);
    field(v, "curve", curve);
    field(v, "nCurve", nCurve);
    field(v, "meshVerteces", meshVerteces);
    field(v, "border", border);
    field(v, "meshRenderers", meshRenderers);
    field(v, "vertices", vertices);
    field(v, "heights", heights);
}

void MeshTerrainGenerator::start() {
    StartMeshGeneration();
}

MeshView& MeshTerrainGenerator::view() const {
    auto* found = object().get_component<MeshView>();
    if (!found) throw StepError("no MeshView on '" + object().path() + "' to shape");
    return *found;
}

void MeshTerrainGenerator::draw_offset() {
    Random& random = world().random();
    offset.x = static_cast<float>(random.range(0, 100));
    offset.y = static_cast<float>(random.range(0, 100));
}

float MeshTerrainGenerator::noise(float x, float z) const {
    return perlin_noise(offset.x + x * scale, offset.y + z * scale);
}

void MeshTerrainGenerator::StartMeshGeneration() {
    if (changeOnlySubmeshColor) {
        SubMeshColor();
        return;
    }
    MeshView& mesh_view = view();
    // The shaped mesh is built new from the current one's vertices, sharing
    // its triangles (everything else in it is replaced), instead of copying it
    // whole first. The handle keeps the current mesh alive until then.
    const std::shared_ptr<const Mesh> source_handle = mesh_view.shared_mesh();
    const Mesh& source = mesh_view.mesh();
    vertices = source.vertices();
    const std::size_t n = vertices.size();
    heights.clear();
    heights.reserve(n);
    draw_offset();

    // The edge zone: h is half the border by integer division.
    const float h = static_cast<float>(border / 2);
    const float edge = static_cast<float>(border);
    const float far_x = meshVerteces.x - edge;
    const float far_z = meshVerteces.y - edge;
    for (std::size_t i = 0; i < n; ++i) {
        Vec3& p = vertices[i];
        if (!useBorder) {
            p.y = noise(p.x, p.z) * power;
        } else if (h <= p.x && p.x <= meshVerteces.x - h && h <= p.z && p.z <= meshVerteces.y - h) {
            float y = noise(p.x, p.z) * power;
            // The caps only ever lower the height; in a corner the lowest wins.
            const auto cap = [&](const Curve& shape, float at) {
                const float limit = shape.evaluate(at) * power;
                if (y > limit) y = limit;
            };
            if (p.x <= edge) cap(nCurve, p.x - h);
            if (p.x >= far_x) cap(curve, p.x - far_x);
            if (p.z <= edge) cap(nCurve, p.z - h);
            if (p.z >= far_z) cap(curve, p.z - far_z);
            p.y = y;
        }
        // Vertices in the outer band keep the height they have in the mesh.
        heights.push_back(inverse_lerp(0, power, p.y));
    }

    Mesh shaped;
    shaped.set_vertices(vertices);
    shaped.share_sub_meshes(source);
    shaped.recalculate_bounds();
    // On a failure the mesh keeps its earlier normals and colours beside the
    // new vertices and bounds, as when it is changed in place.
    const auto keep_earlier = [&](bool with_normals) {
        if (with_normals) shaped.set_normals(source.normals());
        shaped.set_colours(source.colours());
        mesh_view.adopt_mesh(std::move(shaped));
    };
    try {
        shaped.recalculate_normals();  // worked out when the mesh is first drawn
    } catch (const StepError&) {
        keep_earlier(true);
        throw;
    }
    auto* collision = object().get_component<CollisionMesh>();
    if (!collision) {
        keep_earlier(false);
        throw StepError("no CollisionMesh on '" + object().path() + "' to take the terrain");
    }
    // The colours by relative height, looked up when the mesh is first drawn:
    // a vertex's relative height is the one in `heights`, made the same way.
    // They go in before the collision mesh shares the finished mesh, which
    // leaves it read-only from then on. Handing it over cannot fail here (the
    // normals have checked the indices), so the outcome is that of setting the
    // collision mesh first.
    shaped.set_colours_later(std::make_shared<const Mesh::ColourMaker>(
        [colour_at = GradientSampler(gradient), top = power](const std::vector<Vec3>& shape) {
            std::vector<Color> colours;
            colours.reserve(shape.size());
            for (const Vec3& p : shape) colours.push_back(colour_at(inverse_lerp(0, top, p.y)));
            return colours;
        }));
    mesh_view.adopt_mesh(std::move(shaped));
    collision->set_mesh(mesh_view.shared_mesh(), CollisionMesh::Indices::Checked);
}

void MeshTerrainGenerator::SubMeshColor() {
    MeshView& mesh_view = view();
    std::vector<Color> colours;
    {
        // Read from the current mesh; the own copy is taken only to write the colours.
        const Mesh& current = mesh_view.mesh();
        vertices = current.vertices();
        heights.assign(vertices.size(), 0.0f);
        draw_offset();
        const std::vector<std::uint32_t>& indices = current.sub_mesh(subMeshNr);

        power = 0;
        for (std::uint32_t k : indices) {
            const float y = checked_at(vertices, k, "the mesh's vertices").y;
            if (y > power) power = y;
        }
        colours.assign(vertices.size(), Color{0, 0, 0, 0});
        const GradientSampler colour_at(gradient);
        for (std::uint32_t k : indices) {
            const Vec3& v = vertices[k];  // checked above
            const float value = randomColor ? noise(v.x, v.z) * power : v.y;
            const float t = inverse_lerp(0, power, value);
            colours[k] = colour_at(t);
            heights[k] = t;
        }
    }
    mesh_view.own_mesh().set_colours(std::move(colours));
}

void register_terrain_components(ComponentRegistry& registry) {
    registry.add<MeshTerrainGenerator>();
    registry.add<TerrainRand>();
}

}  // namespace gb
