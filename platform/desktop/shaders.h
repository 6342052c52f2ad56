// The renderer's shader sources, written once in the GLSL that version 3.30 core and ES 3.00
// share; gl::shader_prelude() supplies the #version line for the context at hand.
#pragma once

namespace platform::shaders {

// Lit and unlit meshes: ambient, directional, point and spot lights, emission and fog.
inline constexpr int kMaxLights = 8;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;

// Depth only, from a light: the shadow map's casters.
inline constexpr int kShadowMapSize = 1024;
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
