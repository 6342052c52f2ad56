/*
 * Holds the GLSL bodies as raw strings without a #version line, which has to be put in front
 * before they compile. The mesh and shadow vertex stages share attribute locations and the
 * u_instanced switch, so the same vertex data can feed both passes. The depths the shadow pass
 * leaves are what the mesh fragment stage compares against. The sky's vertex stage produces the
 * v_ndc that both the sky and the screen-effect fragments read, and the UI pair carries all its
 * shape data in vertex attributes.
 */
#include "platform/desktop/shaders.h"

namespace platform::shaders {

// Locations 4 to 7 and 8 to 10 must agree with kInstanceModelAttribute and
// kInstanceNormalAttribute; they count only when u_instanced is 1. The bitangent is built in the
// mesh's own space before the model matrix is applied, so that a stretched or mirrored model
// carries it along: normal (0, 0, 1) and tangent (1, 0, 0) give (0, 1, 0), or (0, -1, 0) when
// a_tangent.w is -1. The directions leave here at any length, since interpolation would undo
// normalising; the fragment stage does it.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_tangent;       // xyz: where u grows; w: the frame's handedness
layout(location = 4) in vec4 a_model0;        // an instance's model matrix, by columns
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
layout(location = 8) in vec4 a_normal0;       // and its normal matrix (xyz of each)
layout(location = 9) in vec4 a_normal1;
layout(location = 10) in vec4 a_normal2;
uniform int u_instanced;                      // 1: the instance's matrices, else the uniforms
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_matrix;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_tangent;
out vec3 v_bitangent;
out vec2 v_uv;
void main() {
  mat4 model = u_model;
  mat3 normal_matrix = u_normal_matrix;
  if (u_instanced == 1) {
    model = mat4(a_model0, a_model1, a_model2, a_model3);
    normal_matrix = mat3(a_normal0.xyz, a_normal1.xyz, a_normal2.xyz);
  }
  vec4 world = model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = normal_matrix * a_normal;
  // Where u and v grow, carried by the model (so they stay on the surface under any scale).
  v_tangent = mat3(model) * a_tangent.xyz;
  v_bitangent = mat3(model) * (a_tangent.w * cross(a_normal, a_tangent.xyz));
  v_uv = a_uv;
  gl_Position = u_view_proj * world;
}
)";

// MAX_LIGHTS must equal kMaxLights. UNLIT, NORMAL_MAP, SPOT_SHADOW and SUN_SHADOW are chosen by
// defines placed ahead of the source. Each shadow factor is computed once before the light loop,
// from the face normal rather than the mapped one, and multiplies only the light whose index
// matches. Point and spot light falls as 1 / (1 + 25x²), x being distance over range, and fades to
// nothing over the last fifth: x = 0.5 gives 0.14, x = 0.9 gives 0.5 / 21.25 = 0.024. Emission is
// added after lighting but before fog, so fog hides glowing surfaces too.
const char* const kMeshFragment = R"(
#define MAX_LIGHTS 8
in vec3 v_world;
in vec3 v_normal;
in vec3 v_tangent;
in vec3 v_bitangent;
in vec2 v_uv;
out vec4 o_color;
uniform vec4 u_color;
uniform sampler2D u_base_map;                // white when the material has none
uniform vec4 u_map_st;                       // tiling (xy) and offset (zw)
uniform int u_world_uv;                      // 1: coordinates from the world position
uniform sampler2D u_normal_map;              // slopes made from a height image
uniform vec4 u_normal_st;                    // its tiling and offset
uniform int u_normal_mode;                   // 1 the mesh's coordinates, 2 the world's
uniform vec3 u_emission;
uniform float u_gloss;
uniform vec3 u_camera;
uniform vec3 u_ambient;
uniform int u_light_count;
uniform vec4 u_light_position[MAX_LIGHTS];   // xyz; w: 0 directional, 1 point, 2 spot
uniform vec4 u_light_direction[MAX_LIGHTS];  // where it shines; w: range
uniform vec4 u_light_color[MAX_LIGHTS];      // colour times intensity
uniform vec4 u_light_cone[MAX_LIGHTS];       // cosines of the outer and inner half angles
uniform vec4 u_fog;                          // mode (0 off, 1 linear, 2 exp, 3 exp2), density, start, end
uniform vec3 u_fog_color;
uniform highp sampler2DShadow u_shadow_map;
uniform mat4 u_shadow_matrix;                // world to the shadowed spot light's clip space
uniform int u_shadow_light;                  // which light the map belongs to, -1 none
uniform vec4 u_shadow_params;                // spread of the lookups (half a texel, 0 for hard), normal offset per unit of depth
uniform highp sampler2DShadow u_sun_shadow_map;
uniform mat4 u_sun_shadow_matrix;            // world to the shadowed directional light's box
uniform int u_sun_shadow_light;              // which light that map belongs to, -1 none
uniform vec4 u_sun_shadow_params;            // spread of the lookups, normal offset (metres)

float fog_factor(float d) {
  int mode = int(u_fog.x + 0.5);
  if (mode == 1) return clamp((u_fog.w - d) / max(u_fog.w - u_fog.z, 1e-4), 0.0, 1.0);
  if (mode == 2) return clamp(exp(-u_fog.y * d), 0.0, 1.0);
  if (mode == 3) { float k = u_fog.y * d; return clamp(exp(-k * k), 0.0, 1.0); }
  return 1.0;
}

// Texture coordinates on the face's main plane, in metres, for walls and floors of any size.
vec2 world_uv() {
  vec3 a = abs(v_normal);
  if (a.y >= a.x && a.y >= a.z) return v_world.xz;
  return a.x >= a.z ? vec2(v_world.z, v_world.y) : v_world.xy;
}

#ifdef NORMAL_MAP
// The normal map's lean, in the frame of growing u, growing v and the face's normal `n`.
vec3 mapped_normal(vec3 n) {
  vec3 t = v_tangent, b = v_bitangent;
  vec2 uv = v_uv;
  if (u_normal_mode == 2) {
    // The directions world_uv() reads: x and z on floors, z or x along walls, y up them.
    vec3 a = abs(v_normal);
    uv = world_uv();
    if (a.y >= a.x && a.y >= a.z) { t = vec3(1.0, 0.0, 0.0); b = vec3(0.0, 0.0, 1.0); }
    else if (a.x >= a.z) { t = vec3(0.0, 0.0, 1.0); b = vec3(0.0, 1.0, 0.0); }
    else { t = vec3(1.0, 0.0, 0.0); b = vec3(0.0, 1.0, 0.0); }
  }
  // A mirrored tiling turns the slopes over with it.
  t *= u_normal_st.x < 0.0 ? -1.0 : 1.0;
  b *= u_normal_st.y < 0.0 ? -1.0 : 1.0;
  t -= n * dot(n, t);
  b -= n * dot(n, b);
  if (dot(t, t) < 1e-10 || dot(b, b) < 1e-10) return n;
  vec3 m = texture(u_normal_map, uv * u_normal_st.xy + u_normal_st.zw).xyz * 2.0 - 1.0;
  return normalize(normalize(t) * m.x + normalize(b) * m.y + n * max(m.z, 0.05));
}
#endif

// Four lookups half a texel round `p`, each filtered by the comparison sampler over its 2 x 2
// texels, for soft edges over 3 x 3 texels; with no spread (hard shadows) they fall together.
// No branch: a software GL runs both sides of one, and a phone's GPU is spared it.
float filtered(highp sampler2DShadow map, vec3 p, float spread) {
  vec2 d = vec2(spread, -spread);
  return 0.25 * (texture(map, vec3(p.xy + d.xx, p.z)) + texture(map, vec3(p.xy + d.xy, p.z)) +
                 texture(map, vec3(p.xy + d.yx, p.z)) + texture(map, vec3(p.xy + d.yy, p.z)));
}

#ifdef SPOT_SHADOW
// The share of the shadowed spot light that reaches this point: the point is pushed out along
// its normal by about a texel of the map at its depth (no acne on walls lit at a slant, and
// too little to let a shadow come loose from its caster), then compared with a 3 x 3 filtered
// neighbourhood for soft edges.
float shadow_factor(vec3 n) {
  vec3 to_light = u_light_position[u_shadow_light].xyz - v_world;
  float depth = max(dot(-to_light, normalize(u_light_direction[u_shadow_light].xyz)), 0.0);
  vec3 moved = v_world + n * (u_shadow_params.y * depth + 0.01);
  vec4 c = u_shadow_matrix * vec4(moved, 1.0);
  if (c.w <= 0.0) return 1.0;
  vec3 p = c.xyz / c.w * 0.5 + 0.5;
  if (p.z >= 1.0) return 1.0;
  return filtered(u_shadow_map, p, u_shadow_params.x);
}
#endif

#ifdef SUN_SHADOW
// The same for the directional light, whose map has one texel size everywhere: the point is
// pushed out along its normal by about a texel and a half. Outside the map's box (beyond the
// shadow distance) nothing is shadowed.
float sun_shadow_factor(vec3 n) {
  vec4 c = u_sun_shadow_matrix * vec4(v_world + n * u_sun_shadow_params.y, 1.0);
  vec3 p = c.xyz * 0.5 + 0.5;
  if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return filtered(u_sun_shadow_map, p, u_sun_shadow_params.x);
}
#endif

void main() {
  vec2 uv = (u_world_uv == 1 ? world_uv() : v_uv) * u_map_st.xy + u_map_st.zw;
  vec4 texel = texture(u_base_map, uv);
  vec3 base = u_color.rgb * texel.rgb;
  vec3 color = base;
#ifndef UNLIT
  {
    vec3 face = normalize(v_normal);
    if (!gl_FrontFacing) face = -face;
#ifdef SPOT_SHADOW
    float shadow = shadow_factor(face);
#endif
#ifdef SUN_SHADOW
    float sun_shadow = sun_shadow_factor(face);
#endif
#ifdef NORMAL_MAP
    vec3 n = mapped_normal(face);
#else
    vec3 n = face;
#endif
    vec3 to_eye = normalize(u_camera - v_world);
    float shininess = exp2(1.0 + 9.0 * u_gloss);
    float specular = 0.04 + 0.4 * u_gloss * u_gloss;
    vec3 lit = u_ambient * base;
    for (int i = 0; i < MAX_LIGHTS; ++i) {
      if (i >= u_light_count) break;
      int type = int(u_light_position[i].w + 0.5);
      vec3 l;
      float attenuation = 1.0;
      if (type == 0) {
        l = -normalize(u_light_direction[i].xyz);
#ifdef SUN_SHADOW
        if (i == u_sun_shadow_light) attenuation = sun_shadow;
#endif
      } else {
        vec3 d = u_light_position[i].xyz - v_world;
        float dist = length(d);
        l = d / max(dist, 1e-4);
        float x = dist / max(u_light_direction[i].w, 1e-3);
        attenuation = clamp(5.0 * (1.0 - x), 0.0, 1.0) / (1.0 + 25.0 * x * x);
        if (type == 2) {
          float c = dot(-l, normalize(u_light_direction[i].xyz));
          attenuation *= smoothstep(u_light_cone[i].x, u_light_cone[i].y, c);
        }
#ifdef SPOT_SHADOW
        if (i == u_shadow_light) attenuation *= shadow;
#endif
      }
      // A mapped normal may lean towards a light the face itself turns from: that light
      // stays out.
      float ndl = max(dot(n, l), 0.0) * clamp(dot(face, l) * 10.0, 0.0, 1.0);
      vec3 h = normalize(l + to_eye);
      float s = ndl > 0.0 ? pow(max(dot(n, h), 0.0), shininess) * specular : 0.0;
      lit += (base * ndl + vec3(s)) * u_light_color[i].rgb * attenuation;
    }
    color = lit;
  }
#endif
  color += u_emission;
  color = mix(u_fog_color, color, fog_factor(length(u_camera - v_world)));
  o_color = vec4(color, u_color.a * texel.a);
}
)";

// Positions and instance matrices use the same locations as kMeshVertex, so a mesh's vertex setup
// works here unchanged; normals and texture coordinates are left out because only depth matters.
// The model matrix is chosen by the same rule as in the mesh stage, which keeps casters where they
// are drawn. u_light_view_proj has to describe the same projection as the matrix the mesh fragment
// stage looks the map up with, or the stored and compared depths would not belong together.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform int u_instanced;
uniform mat4 u_model;
uniform mat4 u_light_view_proj;
void main() {
  mat4 model = u_instanced == 1 ? mat4(a_model0, a_model1, a_model2, a_model3) : u_model;
  gl_Position = u_light_view_proj * (model * vec4(a_position, 1.0));
}
)";

// Writes no colour: the depth comes from gl_Position through rasterisation. OpenGL ES does not
// link a program without a fragment stage, so an empty one is needed. With no discard here, a
// triangle casts its whole shape whatever the alpha of its texture.
const char* const kShadowFragment = R"(
void main() {}
)";

// The blend function must be ONE, ONE_MINUS_SRC_ALPHA, since the colour is already weighted. With
// a vignette of 1 the centre keeps its brightness, while points at distance 1.6 or more get an
// alpha of 0.85 and keep 15 percent. Noise runs from -1 to 1: its positive half adds up to 0.12 of
// light, its negative half up to 0.25 of darkening. The added light is scaled by what the
// darkening leaves, so grain does not glow in dark corners. The seed shifts the pixel coordinates
// fed to the hash, which changes the pattern.
const char* const kPostFragment = R"(
in vec2 v_ndc;
out vec4 o_color;
uniform vec4 u_post;  // vignette, grain, frame seed, aspect

float hash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

void main() {
  // Blended as src + dst * (1 - alpha): alpha darkens, the colour lightens.
  vec2 p = v_ndc * vec2(u_post.w, 1.0);
  float edge = smoothstep(0.45, 1.6, length(p));
  float darken = u_post.x * 0.85 * edge;
  float n = hash(gl_FragCoord.xy + vec2(u_post.z * 17.0, u_post.z * 59.0)) * 2.0 - 1.0;
  float g = u_post.y * n;
  vec3 lighten = vec3(max(g, 0.0) * 0.12);
  darken = clamp(darken + max(-g, 0.0) * 0.25, 0.0, 1.0);
  o_color = vec4(lighten * (1.0 - darken), darken);
}
)";

// Needs no vertex buffer, just a draw of three vertices: indices 0, 1 and 2 become (-1, -1), (3,
// -1) and (-1, 3), whose triangle contains the whole -1 to 1 square, so there is no diagonal seam.
// With z equal to w the depth lands on the far plane. Over a depth buffer cleared to 1, a depth
// test has to accept equal values, or the sky would not appear.
const char* const kSkyVertex = R"(
out vec2 v_ndc;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojecting the pixel at the near and far planes and subtracting gives the view ray, so the
// camera's position cancels out. Stars, moon and gradient use the turned direction, fog the
// unturned one; the height is the same in both. A cell holds a star when its hash passes 0.985,
// about 1.5 percent of cells, and the excess sets the brightness. Fog covers 0.85 of the colour at
// the horizon and about 0.31 at a height of 0.2. It is mixed in after exposure, so the fog colour
// keeps its own brightness.
const char* const kSkyFragment = R"(
in vec2 v_ndc;
out vec4 o_color;
uniform mat4 u_inverse_view_proj;
uniform float u_rotation;  // radians about the vertical
uniform vec3 u_tint;
uniform vec3 u_ground;
uniform float u_exposure;
uniform vec4 u_fog;        // x > 0: fog is on
uniform vec3 u_fog_color;

float hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
  vec4 near_point = u_inverse_view_proj * vec4(v_ndc, -1.0, 1.0);
  vec4 far_point = u_inverse_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
  // The sky turns with its rotation: look it up in the sky's own, turned space.
  float c = cos(u_rotation), s = sin(u_rotation);
  vec3 sky = vec3(c * dir.x - s * dir.z, dir.y, s * dir.x + c * dir.z);

  vec3 zenith = vec3(0.015, 0.02, 0.045) * u_tint;
  vec3 horizon = vec3(0.09, 0.1, 0.13) * u_tint;
  vec3 color;
  if (sky.y >= 0.0) {
    color = mix(horizon, zenith, pow(sky.y, 0.45));
    // Stars: one chance per cell of a fine grid on the sky.
    vec3 cell = floor(sky * 90.0);
    float h = hash(cell);
    if (h > 0.985) {
      vec3 centre = (cell + 0.5 + 0.35 * (vec3(hash(cell + 1.3), hash(cell + 2.7), hash(cell + 4.1)) - 0.5)) / 90.0;
      float d = length(sky - normalize(centre)) * 90.0;
      float brightness = (h - 0.985) / 0.015;
      color += vec3(0.75, 0.78, 0.85) * brightness * smoothstep(0.35, 0.0, d) * smoothstep(0.0, 0.25, sky.y);
    }
    // A pale moon with a faint halo.
    vec3 moon = normalize(vec3(0.47, 0.342, 0.814));
    float m = dot(sky, moon);
    color += vec3(0.8, 0.82, 0.78) * smoothstep(0.99955, 0.9997, m);
    color += vec3(0.12, 0.13, 0.15) * pow(max(m, 0.0), 64.0);
  } else {
    color = mix(horizon * 0.6, u_ground, clamp(-sky.y * 4.0, 0.0, 1.0));
  }
  color *= u_exposure;
  if (u_fog.x > 0.0) color = mix(color, u_fog_color, 0.85 * exp(-abs(dir.y) * 5.0));
  o_color = vec4(color, 1.0);
}
)";

// Positions are in pixels from the bottom left: on a screen 800 wide, x = 200 becomes -0.5.
// u_screen has to be the size of the framebuffer in pixels, because the fragment stage compares
// v_clip with gl_FragCoord. Shape, colours, fill and clip travel per vertex instead of as
// uniforms, so quads of different kinds can share one draw. A quad's vertices must repeat the same
// values for these, or interpolation would blend them; a_local and a_uv are the ones meant to
// vary.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec2 a_half;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_color;
layout(location = 5) in vec4 a_outline_color;
layout(location = 6) in vec4 a_shape;   // kind, radius or weight, outline width, unused
layout(location = 7) in vec4 a_fill;    // fill position (2), start, sweep
layout(location = 8) in vec4 a_clip;    // screen box drawn in: x0, y0, x1, y1
uniform vec2 u_screen;
out vec2 v_local;
out vec2 v_half;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_outline_color;
out vec4 v_shape;
out vec4 v_fill;
out vec4 v_clip;
void main() {
  v_clip = a_clip;
  v_local = a_local;
  v_half = a_half;
  v_uv = a_uv;
  v_color = a_color;
  v_outline_color = a_outline_color;
  v_shape = a_shape;
  v_fill = a_fill;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Clip and radial fill discard first, then the kind picks the shape: 4 a glyph, 2 an ellipse, 3 a
// triangle, anything else a rounded box. Distances are negative inside and in pixels, so coverage
// runs from 1 at -0.5 to 0 at 0.5. The outline lies inside the edge: with a width of 2, a distance
// of -1 shows the outline colour and -3 the fill. For glyphs a larger weight lowers the threshold
// and thickens the strokes, while fwidth keeps the edge equally soft at different sizes. The
// result has straight alpha, not premultiplied.
const char* const kUiFragment = R"(
in vec2 v_local;
in vec2 v_half;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_outline_color;
in vec4 v_shape;
in vec4 v_fill;
in vec4 v_clip;
out vec4 o_color;
uniform sampler2D u_atlas;

float box_distance(vec2 p, vec2 half_size, float r) {
  vec2 q = abs(p) - half_size + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Exact distance to a triangle (after Inigo Quilez).
float triangle_distance(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
               vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}

void main() {
  vec2 pixel = gl_FragCoord.xy;
  if (pixel.x < v_clip.x || pixel.y < v_clip.y || pixel.x > v_clip.z || pixel.y > v_clip.w) discard;
  int kind = int(v_shape.x + 0.5);
  if (abs(v_fill.w) < 6.2831) {
    float angle = atan(v_fill.y, v_fill.x);
    float rel = mod((angle - v_fill.z) * sign(v_fill.w), 6.2831853);
    if (rel > abs(v_fill.w)) discard;
  }
  if (kind == 4) {
    float d = texture(u_atlas, v_uv).r;
    float w = max(fwidth(d) * 0.7, 1e-3);
    float edge = 0.5 - v_shape.y;
    float a = smoothstep(edge - w, edge + w, d);
    o_color = vec4(v_color.rgb, v_color.a * a);
    return;
  }
  float d;
  if (kind == 2) {
    float r = min(v_half.x, v_half.y);
    d = (length(v_local / max(v_half, vec2(1e-3))) - 1.0) * r;
  } else if (kind == 3) {
    d = triangle_distance(v_local, vec2(-v_half.x, -v_half.y), vec2(v_half.x, -v_half.y), vec2(0.0, v_half.y));
  } else {
    d = box_distance(v_local, v_half, min(v_shape.y, min(v_half.x, v_half.y)));
  }
  float coverage = clamp(0.5 - d, 0.0, 1.0);
  vec4 color = v_color;
  if (v_shape.z > 0.0) {
    float inner = clamp(0.5 - (d + v_shape.z), 0.0, 1.0);
    color = mix(v_outline_color, v_color, inner);
  }
  o_color = vec4(color.rgb, color.a * coverage);
}
)";

}  // namespace platform::shaders
