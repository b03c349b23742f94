/*
 * Holds the GLSL text that the renderer compiles. Attribute locations and uniform names must agree
 * with the renderer's buffer layouts and lookups, and the out variables of a vertex stage with the
 * in variables of its fragment stage. Each string starts with #version right after the opening
 * bracket, because GLSL allows only blanks and comments before it.
 */
#include "platform/render/shaders.hpp"

namespace gb::render::shaders {

// Boxes give their model matrix and colour per instance; meshes give a
// colour per vertex and a constant model matrix.
const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_view_projection;
uniform vec4 u_tint;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_colour;
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = transpose(inverse(mat3(model))) * a_normal;
    v_colour = a_colour * u_tint;
    gl_Position = u_view_projection * world;
}
)";

// Ambient light depends on the normal: full for a face looking up, 0.75 for a wall and 0.5 for one
// looking down. u_lit at 0 replaces all light with 1. Fog is mixed in last, so unlit surfaces fade
// into the sky too.
const char* const kLitFragment = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec4 v_colour;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_colour;
uniform vec3 u_ambient;
uniform vec3 u_sky;
uniform vec3 u_eye;
uniform vec2 u_fog;
uniform float u_lit;
out vec4 o_colour;
void main() {
    vec3 n = normalize(v_normal);
    float sun = max(dot(n, -u_sun_direction), 0.0);
    float sky_side = 0.75 + 0.25 * n.y;
    vec3 light = u_ambient * sky_side + u_sun_colour * sun;
    vec3 colour = v_colour.rgb * mix(vec3(1.0), light, u_lit);
    float fog = smoothstep(u_fog.x, u_fog.y, distance(v_world, u_eye));
    o_colour = vec4(mix(colour, u_sky, fog), v_colour.a);
}
)";

// Lays the quad flat in the xz plane, reaching one radius each way, and lifts it by 0.04 so that
// it does not flicker against ground at the same height.
const char* const kShadowVertex = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_center_radius;
layout(location = 2) in float a_strength;
uniform mat4 u_view_projection;
out vec2 v_corner;
out float v_strength;
out vec3 v_world;
void main() {
    vec3 world = a_center_radius.xyz + vec3(a_corner.x, 0.0, a_corner.y) * a_center_radius.w;
    world.y += 0.04;
    v_corner = a_corner;
    v_strength = a_strength;
    v_world = world;
    gl_Position = u_view_projection * vec4(world, 1.0);
}
)";

// Full strength up to 0.45 of the radius, then fading to nothing at 1, which hides the quad's
// corners. Fog lowers the alpha, since mixing in sky colour would brighten the ground.
const char* const kShadowFragment = R"(#version 300 es
precision highp float;
in vec2 v_corner;
in float v_strength;
in vec3 v_world;
uniform vec3 u_eye;
uniform vec2 u_fog;
out vec4 o_colour;
void main() {
    float edge = 1.0 - smoothstep(0.45, 1.0, length(v_corner));
    float fog = smoothstep(u_fog.x, u_fog.y, distance(v_world, u_eye));
    o_colour = vec4(0.0, 0.0, 0.0, v_strength * edge * (1.0 - fog));
}
)";

// The size is half the particle's width: the corners lie at plus and minus one size along the
// camera axes.
const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_position_size;
layout(location = 2) in vec4 a_colour;
uniform mat4 u_view_projection;
uniform vec3 u_camera_right;
uniform vec3 u_camera_up;
out vec2 v_corner;
out vec4 v_colour;
void main() {
    vec3 world = a_position_size.xyz +
                 (u_camera_right * a_corner.x + u_camera_up * a_corner.y) * a_position_size.w;
    v_corner = a_corner;
    v_colour = a_colour;
    gl_Position = u_view_projection * vec4(world, 1.0);
}
)";

// Rounds the square into a soft disc, fully transparent from a distance of 1 outwards.
const char* const kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 v_corner;
in vec4 v_colour;
out vec4 o_colour;
void main() {
    float edge = 1.0 - smoothstep(0.6, 1.0, length(v_corner));
    o_colour = vec4(v_colour.rgb, v_colour.a * edge);
}
)";

}  // namespace gb::render::shaders
