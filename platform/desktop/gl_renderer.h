// The GL renderer: draws a world's cameras in depth order (clear, sky, lit meshes, fog), then
// its UI canvases as one batch. It owns every GL object it makes and needs the context that
// was current when it was created to be current whenever it is used.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"
#include "platform/desktop/font.h"
#include "platform/desktop/gl.h"
#include "platform/desktop/scene_lights.h"
#include "platform/desktop/ui_batch.h"

namespace platform {

// What the last frame took.
struct RenderStats {
  int draw_calls = 0;
  int cameras = 0;
  int meshes = 0;
  int ui_quads = 0;
  int batches = 0;         // static batches drawn (each one call), counted in `meshes` too
  int shadow_casters = 0;  // drawn into the spot light's shadow map (their calls are counted too)
  int sun_shadow_casters = 0;  // drawn into the directional light's shadow map
  int instanced_calls = 0;     // calls that drew several renderers at once, in every pass
  int instances = 0;           // renderers those calls drew
};

class GlRenderer {
 public:
  // Compiles the shaders and uploads the built-in meshes. Null, with the reason in `error`,
  // when the context cannot run them.
  static std::unique_ptr<GlRenderer> create(gl::Dialect dialect, FontSet fonts, std::string& error);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws a frame of `world` into the current framebuffer, `width` × `height` pixels, which
  // should be the world's screen size.
  void render(engine::World& world, int width, int height);
  const RenderStats& stats() const { return stats_; }

  // Where textures named by file are read from (the build's assets). Until it is set, and for
  // a file that cannot be read, the texture is plain white and a warning is logged once.
  void set_texture_root(std::filesystem::path root) { texture_root_ = std::move(root); }
  // GL textures made so far, one per distinct image.
  std::size_t texture_count() const { return textures_.size(); }

  // The framebuffer's pixels as RGB, rows top first.
  std::vector<std::uint8_t> read_pixels(int width, int height) const;

 private:
  struct Program {
    unsigned id = 0;
    int location(const char* name) const;
  };
  struct MeshBuffers {
    unsigned vao = 0, vbo = 0, ibo = 0;
    unsigned instanced_vao = 0;  // the same with the instance attributes (built-in meshes)
    int index_count = 0;
  };
  // Consecutive entries of `order_` drawn alike, in one call when `count` > 1.
  struct Run {
    std::size_t begin = 0, count = 0;
    std::size_t first_instance = 0;  // into the uploaded instance data
  };

  GlRenderer() = default;
  bool init(gl::Dialect dialect, std::string& error);
  // `defines` go after the version line of the fragment shader.
  bool build(Program& program, const char* vertex, const char* fragment, std::string& error,
             const char* defines = "");
  void draw_camera(engine::World& world, engine::RenderSystem& scene, engine::Camera& camera);
  // Picks the spot light whose shadow this camera shows (the nearest switched-on spot light
  // with shadows) and draws its casters into the shadow map.
  // Uploads the scene's static batches again when they changed.
  void sync_batches(engine::RenderSystem& scene);
  void draw_shadow_map(engine::RenderSystem& scene, const engine::Camera& camera);
  // The switched-on directional light with shadows (the strongest) and its map, fitted to the
  // camera's view out to the settings' shadow distance and to the bounds of its casters.
  void draw_sun_shadow_map(engine::RenderSystem& scene, const engine::Camera& camera,
                           const engine::RenderSettings* settings);
  // Draws `items` depth only into the bound framebuffer: shadow batches (`batch` indexes
  // `RenderSystem::shadow_batches()`) one call each, the rest grouped by mesh into instanced
  // calls.
  void draw_depth(const std::vector<engine::DrawItem>& items, const engine::Mat4& view_proj);
  // Makes the vertex arrays of a mesh (12 floats a vertex, as shaders::kMeshVertexFloats).
  void make_mesh_buffers(MeshBuffers& mb, const float* vertices, std::size_t floats,
                         const std::uint32_t* indices, std::size_t index_count, bool instanced);
  // Appends an item's matrices to `instance_data_`.
  void push_instance(const engine::DrawItem& item);
  // Sends `instance_data_` to the GL, in a store kept at its largest size.
  void upload_instances();
  // Draws `count` instances from `first` with the instanced vertex array of `mb`.
  void draw_instanced(const MeshBuffers& mb, std::size_t first, std::size_t count);
  // Sends the material's colours, maps and flags (skipped when it is the one last sent).
  void apply_material(const engine::Material* m);
  void draw_sky(const engine::Camera& camera, const engine::RenderSettings& settings);
  // Draws the sky the camera's clear asked for, if it is not drawn yet this camera.
  void draw_pending_sky(const engine::Camera& camera);
  void draw_meshes(engine::RenderSystem& scene, const engine::Camera& camera,
                   const engine::RenderSettings* settings);
  void draw_ui(engine::World& world, int width, int height);
  // The vignette and grain of the scene's render settings over the camera's viewport.
  void draw_post(const engine::RenderSettings& settings, float aspect);
  // The GL texture for a material's map, made (from its recipe or file, with mipmaps) the first
  // time that image is asked for.
  unsigned texture_for(const engine::MaterialTexture& texture);

  gl::Dialect dialect_ = gl::Dialect::Desktop330;
  Program sky_program_, ui_program_, shadow_program_, post_program_;
  int post_u_ = -1;
  unsigned frame_seed_ = 0;
  struct MeshUniforms {
    int model, view_proj, normal_matrix, color, emission, gloss, camera, ambient, light_count,
        light_position, light_direction, light_color, light_cone, fog, fog_color, base_map, map_st,
        world_uv, shadow_map, shadow_matrix, shadow_light, shadow_params, instanced, normal_map,
        normal_st, normal_mode, sun_shadow_map, sun_shadow_matrix, sun_shadow_light,
        sun_shadow_params;
  };
  // The mesh shader's variants, by what a surface needs: a normal map, the spot light's and the
  // directional light's shadow lookups, or no lighting at all (unlit takes no other part).
  static constexpr int kNormalMapVariant = 1, kSpotShadowVariant = 2, kSunShadowVariant = 4,
                       kUnlitVariant = 8, kMeshVariants = 9;
  struct MeshVariant {
    Program program;
    MeshUniforms u{};
  };
  std::array<MeshVariant, kMeshVariants> mesh_variants_{};
  MeshUniforms mesh_u_{};  // of the variant in use
  struct SkyUniforms {
    int inverse_view_proj, rotation, tint, ground, exposure, fog, fog_color;
  } sky_u_{};
  int ui_screen_ = -1, ui_atlas_ = -1;
  int shadow_model_ = -1, shadow_view_proj_ = -1, shadow_instanced_ = -1;
  unsigned shadow_fbo_ = 0, shadow_texture_ = 0;
  const engine::RenderSettings* pending_sky_ = nullptr;  // whose sky is still to draw
  const engine::Light* shadow_light_ = nullptr;          // whose map holds this frame's shadows
  engine::Mat4 shadow_matrix_;
  std::vector<engine::DrawItem> casters_;
  unsigned sun_fbo_ = 0, sun_texture_ = 0;
  const engine::Light* sun_light_ = nullptr;  // the directional light whose shadows are drawn
  engine::Mat4 sun_matrix_;
  float sun_texel_ = 0;  // metres a texel of its map spans
  std::vector<engine::DrawItem> sun_casters_;
  // Instancing: the frame's per-instance matrices, the order items are drawn in, their runs,
  // and the lights picked for each item (kMaxLights slots an item).
  unsigned instance_vbo_ = 0;
  std::size_t instance_capacity_ = 0;  // bytes in the instance store
  std::vector<float> instance_data_;
  std::vector<std::uint32_t> order_;
  std::vector<Run> runs_;
  std::vector<const engine::Light*> item_lights_;
  std::vector<std::uint8_t> item_light_counts_;
  const engine::Material* sent_material_ = nullptr;
  bool material_sent_ = false;
  unsigned flat_normal_texture_ = 0;
  unsigned bound_map_ = 0, bound_normal_map_ = 0;
  // Per-frame storage of the mesh pass, kept so a frame allocates nothing.
  std::vector<engine::DrawItem> draw_items_, clear_items_;
  LightPick light_pick_;
  std::vector<MeshBuffers> batch_buffers_;
  std::vector<MeshBuffers> shadow_batch_buffers_;  // of the shadow batches, for depth passes
  const engine::RenderSystem* batch_scene_ = nullptr;
  std::uint32_t batch_revision_ = 0;
  std::vector<float> merge_vertices_;
  std::vector<std::uint32_t> merge_indices_;

  std::array<MeshBuffers, 6> meshes_{};
  unsigned empty_vao_ = 0;
  unsigned ui_vao_ = 0, ui_vbo_ = 0, ui_ibo_ = 0;
  std::size_t ui_vbo_capacity_ = 0;  // bytes in the vertex store
  std::size_t ui_ibo_filled_ = 0;    // bytes of quad indices in the index store
  unsigned atlas_texture_ = 0;
  unsigned white_texture_ = 0;
  std::unordered_map<std::uint64_t, unsigned> textures_;
  std::filesystem::path texture_root_;

  FontSet fonts_;
  GlyphAtlas atlas_;
  UiBatch batch_;
  std::vector<engine::UiDrawItem> ui_items_;
  RenderStats stats_;
};

}  // namespace platform
