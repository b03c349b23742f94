#pragma once
// The renderer's GLSL ES 3.00 programs: lit surfaces (boxes and meshes, with
// sun, ambient and fog), blob shadows on the ground and camera-facing
// particles.

namespace gb::render::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace gb::render::shaders
