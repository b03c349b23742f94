#pragma once
// Draws a DrawList with OpenGL ES 3.0. Needs a current context for its whole
// life. Keeps the GPU side of drawing (programs, the unit box, one buffer per
// mesh, instance buffers) so that nothing of it lives in the world.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.hpp"
#include "platform/render/gl.hpp"

namespace gb::render {

// A shader failed to compile or link; the text is the driver's log.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FrameStats {
    int draw_calls = 0;
    long triangles = 0;
    int meshes_uploaded = 0;  // mesh buffers made this frame
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame into the current framebuffer of `width` x `height` pixels.
    void draw(const DrawList& list, int width, int height);
    const FrameStats& stats() const { return stats_; }
    std::size_t cached_meshes() const { return meshes_.size(); }

private:
    struct Program {
        GLuint id = 0;
        std::unordered_map<const char*, GLint> uniforms;
        GLint uniform(const char* name);
    };
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        std::size_t vertex_count = 0;
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei index_count = 0;
        std::uint64_t last_frame = 0;
    };

    GpuMesh& mesh_buffers(const std::shared_ptr<const Mesh>& mesh);
    void release(GpuMesh& gpu);
    void draw_boxes(const std::vector<BoxInstance>& boxes);
    void set_common_uniforms(Program& program, const DrawList& list, const glm::mat4& view_projection);

    Program lit_, shadow_, particle_;
    GLuint box_vao_ = 0, box_vertices_ = 0, box_instances_ = 0;
    GLuint quad_vertices_ = 0;
    GLuint shadow_vao_ = 0, shadow_instances_ = 0;
    GLuint particle_vao_ = 0, particle_instances_ = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::vector<float> scratch_;
    std::uint64_t frame_ = 0;
    FrameStats stats_;
};

// The pixels of the current framebuffer, RGBA, rows from the top.
std::vector<std::uint8_t> read_pixels(int width, int height);
// RGBA rows from the top to a PNG file; false when it could not be written.
bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace gb::render
