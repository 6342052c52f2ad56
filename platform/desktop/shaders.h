// The renderer's shader sources, written once in the GLSL that version 3.30 core and ES 3.00
// share; gl::shader_prelude() supplies the #version line for the context at hand.
#pragma once

namespace platform::shaders {

// Lit and unlit meshes: ambient, directional, point and spot lights, emission and fog.
inline constexpr int kMaxLights = 8;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;

// Vertex attributes: a mesh's position, normal, texture coordinates and tangent, then for
// instanced draws each instance's model matrix (four columns) and normal matrix (three).
inline constexpr int kMeshVertexFloats = 12;
inline constexpr unsigned kInstanceModelAttribute = 4, kInstanceNormalAttribute = 8;
inline constexpr int kInstanceFloats = 28;  // the model's 16, then 3 columns of 4

// Depth only, from a light: the shadow map's casters. A spot light's map covers its cone; a
// directional light's covers the view out to the shadow distance, so it is larger.
inline constexpr int kShadowMapSize = 1024;
inline constexpr int kDirectionalShadowMapSize = 2048;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;

// The screen effects over the drawn world, in one full-screen pass blended onto it (no copy of
// the picture): a vignette and a film grain that moves every frame.
extern const char* const kPostFragment;

// The sky behind cameras that clear to it: a night gradient with stars and a moon that turn
// with the sky material's rotation, fading into the fog at the horizon.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

// Every UI quad: boxes with rounded corners, circles, triangles, outlines, radial fills and
// distance-field glyphs.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace platform::shaders
