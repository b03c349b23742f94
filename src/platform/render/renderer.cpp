/*
 * Compiles three shader programs and builds the shared box and quad geometry up front, then draws
 * a frame in a fixed order: meshes, boxes, then the blended shadows, glow boxes and particles.
 * Boxes, shadows and particles are instanced: their floats are packed in scratch_ and streamed
 * into a buffer, while meshes get longer-lived buffers from mesh_buffers(). That cache is keyed by
 * mesh address and stamped with frame_, and the end of draw() evicts entries by the stamp. GL
 * state is global, so a pass relies on the depth, blend and cull settings that the one before it
 * left.
 */
#include "platform/render/renderer.hpp"

#include <array>
#include <cstring>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/mesh/mesh.hpp"
#include "platform/render/shaders.hpp"

namespace gb::render {

namespace {

// The caller owns the returned shader. On failure the log is copied out before the shader is
// deleted, because the log goes with it; a log longer than 1023 characters is cut to fit the
// buffer.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw RenderError(std::string("shader does not compile: ") + log);
    }
    return shader;
}

GLuint link(const char* vertex_source, const char* fragment_source) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Shaders still attached are only flagged here. GL frees them when the program is deleted, so
    // their ids need not be kept.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // Two stages can compile on their own and still not fit together, for example when an output
    // and its matching input differ in type, so the link has its own check.
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw RenderError(std::string("shader program does not link: ") + log);
    }
    return program;
}

// The unit box: 6 faces of 2 triangles, position and flat normal per vertex.
std::vector<float> unit_box() {
    // A vertex takes 6 floats, so the result is 6 faces * 6 vertices * 6 floats = 216 floats. That
    // makes 36 vertices, the count draw_boxes() passes to GL.
    std::vector<float> out;
    const std::array<glm::vec3, 6> normals{glm::vec3{1, 0, 0},  glm::vec3{-1, 0, 0},
                                           glm::vec3{0, 1, 0},  glm::vec3{0, -1, 0},
                                           glm::vec3{0, 0, 1},  glm::vec3{0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes across the face, so that u x v = n (counter-clockwise from outside).
        const glm::vec3 u = glm::abs(n.y) > 0.5f ? glm::vec3{0, 0, 1} : glm::vec3{0, 1, 0};
        const glm::vec3 v = glm::cross(n, u);
        // For n = (1, 0, 0), u is (0, 1, 0) and v is (0, 0, 1), so the corners run from (0.5,
        // -0.5, -0.5) to (0.5, 0.5, 0.5).
        const glm::vec3 c = n * 0.5f;
        const std::array<glm::vec3, 4> corner{c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f,
                                              c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f};
        const bool flip = glm::dot(glm::cross(corner[1] - corner[0], corner[2] - corner[0]), n) < 0;
        const std::array<int, 6> order = flip ? std::array<int, 6>{0, 2, 1, 0, 3, 2}
                                              : std::array<int, 6>{0, 1, 2, 0, 2, 3};
        // The box is drawn without an index buffer, so the two corners shared by a face's
        // triangles are written twice.
        for (int i : order) {
            out.insert(out.end(), {corner[i].x, corner[i].y, corner[i].z, n.x, n.y, n.z});
        }
    }
    return out;
}

// The matrix comes first, then the colour. The attribute offsets in the constructor and the
// packing in draw_boxes() both depend on this layout and must change together with it.
constexpr int kBoxFloats = 20;  // mat4 + colour per instance

}  // namespace

// Looks the location up once per name and caches it. The key is the pointer, not the text, so
// callers pass string literals; the same text at another address just costs one more lookup. A
// name the program lacks is cached as -1, which glUniform calls ignore.
GLint Renderer::Program::uniform(const char* name) {
    auto it = uniforms.find(name);
    if (it == uniforms.end()) it = uniforms.emplace(name, glGetUniformLocation(id, name)).first;
    return it->second;
}

// Needs a current context. The vertex arrays record the attribute layouts here, so drawing later
// only binds an array and refills its instance buffer.
Renderer::Renderer() {
    lit_.id = link(shaders::kLitVertex, shaders::kLitFragment);
    shadow_.id = link(shaders::kShadowVertex, shaders::kShadowFragment);
    particle_.id = link(shaders::kParticleVertex, shaders::kParticleFragment);

    const std::vector<float> box = unit_box();
    glGenVertexArrays(1, &box_vao_);
    glBindVertexArray(box_vao_);
    glGenBuffers(1, &box_vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, box_vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(box.size() * sizeof(float)), box.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at this moment, so the
    // vertex buffer must still be bound here and the instance buffer may be bound only afterwards.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glGenBuffers(1, &box_instances_);
    glBindBuffer(GL_ARRAY_BUFFER, box_instances_);
    const GLsizei stride = kBoxFloats * sizeof(float);
    // A mat4 input takes four consecutive locations, here 3 to 6, one column of 16 bytes each:
    // column 2 is location 5 at byte 32. The divisor of 1 moves on once per box instead of once
    // per vertex.
    for (int column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(3 + column);
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(column * 4 * sizeof(float)));
        glVertexAttribDivisor(3 + column, 1);
    }
    // The box vertices carry no colour, so location 2 is fed per instance, from byte 64, just
    // after the matrix.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(16 * sizeof(float)));
    glVertexAttribDivisor(2, 1);

    // Two triangles covering -1 to 1 on both axes. The shaders scale a corner by a radius or size,
    // so that value is half the width of the finished quad.
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenBuffers(1, &quad_vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vertices_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    // Shadows and particles share the corner buffer and this layout of 8 floats per instance, but
    // each gets its own instance buffer. The shadow shader declares location 2 as a single float,
    // so it reads just the first of those four values.
    auto quad_vao = [this](GLuint& vao, GLuint& instances) {
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, quad_vertices_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glGenBuffers(1, &instances);
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<const void*>(4 * sizeof(float)));
        glVertexAttribDivisor(2, 1);
    };
    quad_vao(shadow_vao_, shadow_instances_);
    quad_vao(particle_vao_, particle_instances_);
    glBindVertexArray(0);
}

// Deletes what the constructor and mesh_buffers() made, so the context must still be current here.
Renderer::~Renderer() {
    for (auto& [key, gpu] : meshes_) release(gpu);
    const GLuint buffers[] = {box_vertices_, box_instances_, quad_vertices_, shadow_instances_,
                              particle_instances_};
    glDeleteBuffers(5, buffers);
    const GLuint arrays[] = {box_vao_, shadow_vao_, particle_vao_};
    glDeleteVertexArrays(3, arrays);
    glDeleteProgram(lit_.id);
    glDeleteProgram(shadow_.id);
    glDeleteProgram(particle_.id);
}

// Resets the entry to zero names after deleting, which makes a second call harmless: GL ignores
// the name 0.
void Renderer::release(GpuMesh& gpu) {
    glDeleteBuffers(1, &gpu.vertices);
    glDeleteBuffers(1, &gpu.indices);
    glDeleteVertexArrays(1, &gpu.vao);
    gpu = GpuMesh{};
}

// Returns the cached buffers of a mesh, uploading them first when there are none or they no longer
// match. The entry is reused when its weak pointer still locks to this same mesh and the vertex
// count is unchanged. Marking last_frame keeps the entry from being evicted at the end of draw().
// It leaves vertex array 0 bound after an upload.
Renderer::GpuMesh& Renderer::mesh_buffers(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    gpu.last_frame = frame_;
    // The same address may hold a new mesh (the old one freed), or the mesh
    // was changed in place by its owner: upload again.
    if (gpu.vao && gpu.source.lock() == mesh && gpu.vertex_count == mesh->vertices().size())
        return gpu;
    if (gpu.vao) release(gpu);
    // release() has just reset the whole entry, the frame stamp included, so it is set again.
    gpu.last_frame = frame_;
    gpu.source = mesh;
    gpu.vertex_count = mesh->vertices().size();
    const std::vector<Vec3>& vertices = mesh->vertices();
    const std::vector<Vec3>& normals = mesh->normals();
    const std::vector<Color>& colours = mesh->colours();
    // Colours and normals count only when there is one per vertex. Otherwise white and straight up
    // stand in, so the loop below cannot read past a shorter list.
    const bool coloured = colours.size() == vertices.size();
    const bool with_normals = normals.size() == vertices.size();
    std::vector<float> data;
    data.reserve(vertices.size() * 10);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec3& p = vertices[i];
        const Vec3 n = with_normals ? normals[i] : Vec3{0, 1, 0};
        const Color c = coloured ? colours[i] : Color{1, 1, 1, 1};
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
    }
    std::vector<std::uint32_t> indices;
    const auto count = static_cast<std::uint32_t>(vertices.size());
    for (const auto& sub : mesh->sub_meshes()) {
        // Takes whole triangles and ignores one or two leftover indices. A triangle naming a
        // vertex that does not exist is dropped, so GL is not asked to read outside the vertex
        // buffer. All sub-meshes end up in one index list and one draw call.
        for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
            if (sub[i] >= count || sub[i + 1] >= count || sub[i + 2] >= count) continue;
            indices.insert(indices.end(), {sub[i], sub[i + 1], sub[i + 2]});
        }
    }
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 10 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    glGenBuffers(1, &gpu.indices);
    // The element buffer binding belongs to the vertex array, so it is made while gpu.vao is
    // bound; draw() then needs to bind the array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    gpu.index_count = static_cast<GLsizei>(indices.size());
    glBindVertexArray(0);
    ++stats_.meshes_uploaded;
    return gpu;
}

// Leaves the program in use, so the callers can set their own uniforms right after it. The
// particle program has no u_eye or u_fog; their locations are -1 and setting them does nothing.
void Renderer::set_common_uniforms(Program& program, const DrawList& list,
                                   const glm::mat4& view_projection) {
    glUseProgram(program.id);
    glUniformMatrix4fv(program.uniform("u_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(view_projection));
    glUniform3fv(program.uniform("u_eye"), 1, glm::value_ptr(list.camera.eye));
    glUniform2f(program.uniform("u_fog"), list.lighting.fog_start, list.lighting.fog_end);
}

// Draws all boxes in one call with whatever program and state are current, so the caller sets
// those first. Both the lit boxes and the glow boxes come through here.
void Renderer::draw_boxes(const std::vector<BoxInstance>& boxes) {
    if (boxes.empty()) return;
    scratch_.resize(boxes.size() * kBoxFloats);
    float* out = scratch_.data();
    for (const BoxInstance& box : boxes) {
        std::memcpy(out, glm::value_ptr(box.model), 16 * sizeof(float));
        std::memcpy(out + 16, glm::value_ptr(box.colour), 4 * sizeof(float));
        out += kBoxFloats;
    }
    glBindVertexArray(box_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, box_instances_);
    // glBufferData copies the floats, so scratch_ can be refilled at once by the next pass. Giving
    // the buffer new storage also avoids waiting for a draw that still reads the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)),
                 scratch_.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(boxes.size()));
    ++stats_.draw_calls;
    stats_.triangles += 12 * static_cast<long>(boxes.size());
}

void Renderer::draw(const DrawList& list, int width, int height) {
    ++frame_;
    stats_ = FrameStats{};
    glViewport(0, 0, width, height);
    const glm::vec3& sky = list.lighting.sky;
    glClearColor(sky.r, sky.g, sky.b, 1);
    // glClear respects the depth mask, so depth writes must be on before it or the old depth
    // values would stay.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The unit box winds counter-clockwise in a right-handed sense; seen
    // through the left-handed view it turns clockwise on screen.
    glFrontFace(GL_CW);

    // A height of zero, as with a minimised window, gives an aspect of 1 instead of a division by
    // zero.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1;
    const glm::mat4 view = list.camera.view();
    const glm::mat4 view_projection = list.camera.projection(aspect) * view;

    // Lit surfaces: meshes, then every box in one call.
    set_common_uniforms(lit_, list, view_projection);
    // The shader takes a dot product with this vector, so its length would otherwise scale the
    // sunlight.
    const glm::vec3 sun = glm::normalize(list.lighting.sun_direction);
    glUniform3fv(lit_.uniform("u_sun_direction"), 1, glm::value_ptr(sun));
    glUniform3fv(lit_.uniform("u_sun_colour"), 1, glm::value_ptr(list.lighting.sun_colour));
    glUniform3fv(lit_.uniform("u_ambient"), 1, glm::value_ptr(list.lighting.ambient));
    glUniform3fv(lit_.uniform("u_sky"), 1, glm::value_ptr(sky));
    glUniform1f(lit_.uniform("u_lit"), 1);
    // Meshes have no cull-safe winding guarantee from their authors.
    glDisable(GL_CULL_FACE);
    for (const MeshDraw& draw : list.meshes) {
        if (!draw.mesh || draw.mesh->vertices().empty()) continue;
        GpuMesh& gpu = mesh_buffers(draw.mesh);
        if (gpu.index_count == 0) continue;
        glBindVertexArray(gpu.vao);
        // The mesh arrays leave locations 3 to 6 disabled, so the shader reads these constant
        // values for each vertex. Boxes feed the same inputs from their instance buffer.
        for (int column = 0; column < 4; ++column)
            glVertexAttrib4fv(3 + column, glm::value_ptr(draw.model[column]));
        glUniform4fv(lit_.uniform("u_tint"), 1, glm::value_ptr(draw.tint));
        glDrawElements(GL_TRIANGLES, gpu.index_count, GL_UNSIGNED_INT, nullptr);
        ++stats_.draw_calls;
        stats_.triangles += gpu.index_count / 3;
    }
    glEnable(GL_CULL_FACE);
    // u_tint still holds the last mesh's tint, and boxes carry their own colour, so it goes back
    // to white.
    const glm::vec4 white{1};
    glUniform4fv(lit_.uniform("u_tint"), 1, glm::value_ptr(white));
    draw_boxes(list.boxes);

    // Blended things, after everything opaque, without writing depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);

    if (!list.shadows.empty()) {
        set_common_uniforms(shadow_, list, view_projection);
        scratch_.clear();
        for (const BlobShadow& s : list.shadows)
            scratch_.insert(scratch_.end(), {s.center.x, s.center.y, s.center.z, s.radius,
                                             s.strength, 0, 0, 0});
        glBindVertexArray(shadow_vao_);
        glBindBuffer(GL_ARRAY_BUFFER, shadow_instances_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)),
                     scratch_.data(), GL_STREAM_DRAW);
        // Seen by its winding, the flat quad faces down: (2, 0, 0) x (2, 0, 2) = (0, -4, 0).
        // Culling would drop it when looked at from above.
        glDisable(GL_CULL_FACE);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.shadows.size()));
        glEnable(GL_CULL_FACE);
        ++stats_.draw_calls;
        stats_.triangles += 2 * static_cast<long>(list.shadows.size());
    }

    if (!list.glow_boxes.empty()) {
        // Uniforms stay with their program, so the camera, fog and white tint set for the boxes
        // still hold. With u_lit at 0 the light is ignored, while fog still applies.
        glUseProgram(lit_.id);
        glUniform1f(lit_.uniform("u_lit"), 0);
        draw_boxes(list.glow_boxes);
    }

    if (!list.particles.empty()) {
        set_common_uniforms(particle_, list, view_projection);
        // GLM indexes by column first, so these read rows 0 and 1 of the view rotation: the
        // camera's right and up axes in world space. The shader spreads the quad along them to
        // face the viewer.
        const glm::vec3 right{view[0][0], view[1][0], view[2][0]};
        const glm::vec3 up{view[0][1], view[1][1], view[2][1]};
        glUniform3fv(particle_.uniform("u_camera_right"), 1, glm::value_ptr(right));
        glUniform3fv(particle_.uniform("u_camera_up"), 1, glm::value_ptr(up));
        scratch_.clear();
        for (const Particle& p : list.particles)
            scratch_.insert(scratch_.end(), {p.position.x, p.position.y, p.position.z, p.size,
                                             p.colour.r, p.colour.g, p.colour.b, p.colour.a});
        glBindVertexArray(particle_vao_);
        glBindBuffer(GL_ARRAY_BUFFER, particle_instances_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)),
                     scratch_.data(), GL_STREAM_DRAW);
        glDisable(GL_CULL_FACE);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.particles.size()));
        glEnable(GL_CULL_FACE);
        ++stats_.draw_calls;
        stats_.triangles += 2 * static_cast<long>(list.particles.size());
    }

    // Undoes the blended state, so that whatever draws next starts with depth writes on and
    // blending off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);

    // Buffers of meshes that are gone or unused for a while are freed.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        // A mesh last drawn in frame 10 is kept through frame 130 and freed in frame 131, where
        // the difference is 121. The weak pointer lets a freed mesh go at once, without the cache
        // keeping it alive.
        if (it->second.source.expired() || frame_ - it->second.last_frame > 120) {
            release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace gb::render
