#pragma once
// Turns the ground object's grid mesh into rolling terrain: noise heights,
// edges flattened by two shaping curves, vertex colours from a gradient by
// relative height, and the new surface handed to the object's collision mesh.
// A second mode only recolours one sub-mesh.

#include <cstdint>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/registry.hpp"
#include "platform/mesh/curve.hpp"
#include "platform/mesh/gradient.hpp"

namespace gb {

class MeshView;

// (v - a) / (b - a) clamped to [0, 1]; 0 when a equals b.
float inverse_lerp(float a, float b, float v);

// On the ground object, next to its MeshView (the grid to shape) and its
// CollisionMesh. Generation runs when the object starts and on the commands
// "StartMeshGeneration" and "SubMeshColor".
//
// Failures end the step with an error report, keeping what was done before:
// no MeshView on the object (nothing changes); in the sub-mesh mode a
// `subMeshNr` that names no sub-mesh (after the offsets were drawn and the
// working copies taken); an index beyond the vertices; and, in terrain
// generation, no CollisionMesh on the object (the new vertices, bounds and
// normals are then in the mesh, the colours are not).
class MeshTerrainGenerator : public Component {
    GB_COMPONENT(MeshTerrainGenerator)
public:
    float power = 3;
    float scale = 0.05f;
    Vec2 offset;
    Gradient gradient;
    // ---Mesh Combiner---
    bool meshCombiner = false;  // not read
    // ---Submesh Color---
    bool changeOnlySubmeshColor = false;
    bool randomColor = false;
    std::int32_t subMeshNr = 0;
    // ---Border---
    bool useBorder = false;
    Curve curve;   // height cap near the far edges (high x, high z)
    Curve nCurve;  // height cap near the near edges (low x, low z)
    Vec2 meshVerteces;
    std::int32_t border = 10;
    std::vector<Ref<Object>> meshRenderers;  // not read
    std::vector<Vec3> vertices;              // working copy of the mesh's vertex positions
    std::vector<float> heights;  // relative height (0 to 1) of each vertex after the last run

    MeshTerrainGenerator();
    void fields(FieldVisitor& v) override;
    void start() override;

    void StartMeshGeneration();
    void SubMeshColor();

private:
    MeshView& view() const;
    void draw_offset();
    float noise(float x, float z) const;
};

// Registers MeshTerrainGenerator and TerrainRand.
void register_terrain_components(ComponentRegistry& registry);

}  // namespace gb
