#pragma once
// One frame's drawing as plain data: what the renderer draws, gathered from
// the world by whoever knows what objects look like. Batches are by
// material, so a frame costs a handful of draw calls whatever the number of
// objects: lit boxes, glowing boxes, one buffer per mesh, blob shadows and
// particles.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace gb {
class Mesh;
}

namespace gb::render {

// A unit box (-0.5..0.5 on each axis) through `model`, one colour.
struct BoxInstance {
    glm::mat4 model{1};
    glm::vec4 colour{1};
};

// A mesh with vertex colours (tinted), drawn lit. The renderer keeps one GPU
// buffer per mesh for as long as the mesh lives.
struct MeshDraw {
    std::shared_ptr<const Mesh> mesh;
    glm::mat4 model{1};
    glm::vec4 tint{1};
};

// A soft dark disc lying on the ground under a character.
struct BlobShadow {
    glm::vec3 center{0};
    float radius = 0.5f;
    float strength = 0.5f;  // 0..1, how dark its middle is
};

// A small square facing the camera.
struct Particle {
    glm::vec3 position{0};
    float size = 0.2f;
    glm::vec4 colour{1};
};

struct CameraView {
    glm::vec3 eye{0, 8, -9};
    glm::vec3 target{0, 1, 0};
    glm::vec3 up{0, 1, 0};
    float fov_degrees = 60;
    float near_plane = 0.1f;
    float far_plane = 150;

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
};

struct Lighting {
    glm::vec3 sun_direction{0.3f, -1.0f, 0.75f};  // the way the light travels
    glm::vec3 sun_colour{0.7f, 0.67f, 0.6f};
    glm::vec3 ambient{0.6f, 0.62f, 0.68f};
    glm::vec3 sky{0.58f, 0.72f, 0.86f};  // the clear colour, and what fog fades to
    float fog_start = 35;
    float fog_end = 80;
};

struct DrawList {
    CameraView camera;
    Lighting lighting;
    std::vector<MeshDraw> meshes;
    std::vector<BoxInstance> boxes;       // lit, opaque
    std::vector<BoxInstance> glow_boxes;  // unlit, blended by their alpha (markers)
    std::vector<BlobShadow> shadows;
    std::vector<Particle> particles;

    void clear();
    std::size_t item_count() const;
};

}  // namespace gb::render
