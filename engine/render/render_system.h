// What the renderer draws from: the switched-on cameras, mesh renderers, lights and scene
// render settings, and for each camera the list of things in its view. A platform installs a
// RenderBackend to draw them; headless runs have none and the lists still answer queries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"

namespace engine {

class RenderSystem;

// Implemented by a platform (a GL renderer on the desktop); called at the frame's render step.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void render(World& world, RenderSystem& scene) = 0;
};

struct DrawItem {
  const MeshRenderer* renderer = nullptr;
  MeshKind mesh = MeshKind::Box;
  Mat4 model;
  const Material* material = nullptr;  // null: the renderer's default look
  Bounds bounds;                       // world space
  float view_depth = 0;                // of the bounds' centre, for sorting
  bool cast_shadows = true;
  bool receive_shadows = true;
  std::uint64_t rooms = 0;  // the renderer's room mask
  int layer = 0;
  int batch = -1;  // a static batch (renderer null, model identity), or -1
};

// Static renderers merged into one buffer: same drawn material, rooms, layer and shadow flags,
// and, for renderers in no room, near one another (a cell of `RenderSystem::kBatchCell`
// metres), so culling and the choice of lights stay local.
struct StaticBatch {
  const Material* material = nullptr;
  std::uint64_t rooms = 0;
  int layer = 0;
  bool cast_shadows = true;
  bool receive_shadows = true;
  Bounds bounds;                             // world space, of all members
  std::vector<const MeshRenderer*> members;  // in the order they were switched on
};

// Floats a vertex of a merged batch: position, normal, texture coordinates and tangent (xyz
// and the handedness w, as in `MeshData::tangents`).
inline constexpr int kBatchVertexFloats = 12;

// The members' meshes in world space (`kBatchVertexFloats` a vertex) and triangle indices into
// them.
void merge_static_batch(const StaticBatch& batch, std::vector<float>& vertices,
                        std::vector<std::uint32_t>& indices);

// Whether a world box lies wholly outside the volume of a view-projection matrix.
bool outside_view(const Mat4& view_proj, const Bounds& bounds);

// For a directional light's shadow map of `map_size` texels a side: world to the light's clip
// space, a box along the light's direction over the part of `camera`'s view within `distance`
// of it. Across the light, each side of the box spans the ball round that part of the view
// (its size fixed by the camera's lens, its place moved in whole texels, so shadow edges hold
// still while the camera turns and walks), or `casters` (the bounds of what throws shadows,
// the house) where those are narrower. In depth it reaches from the casters nearest the light
// to the farthest of the casters and the view. Depth -1 is towards the light.
Mat4 directional_shadow_matrix(const Light& light, const Camera& camera, const Bounds& casters,
                               float distance, int map_size);

class RenderSystem final : public System {
 public:
  // In the order they were switched on.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  // Switched-on cameras by increasing depth (ties keep their order): the drawing order.
  std::vector<Camera*> cameras_by_depth() const;
  Camera* main_camera() const;
  // The camera the world is drawn with: the switched-on camera (on an active object) of the
  // highest depth; of several at that depth, the one latest in scene order. Null when none is
  // on. Switching on a cut-scene rig or a death camera of a higher depth takes over the view;
  // switching it off hands the view back.
  Camera* view_camera() const;
  const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
  const std::vector<Light*>& lights() const { return lights_; }
  RenderSettings* active_settings() const;

  // Renderers the camera should draw: switched on, on a layer in its culling mask, and with
  // bounds inside its view volume; in the order they were switched on. Without
  // `with_batched`, the renderers that static batches hold are left out.
  std::vector<DrawItem> draw_list(const Camera& camera, bool with_batched = true) const;
  // The same into `out`, which keeps its storage from frame to frame.
  void draw_list(const Camera& camera, std::vector<DrawItem>& out, bool with_batched) const;

  static constexpr float kBatchCell = 8;
  // The static batches of the switched-on static renderers, made again when that set changes
  // (`static_revision()` tells a backend when to upload them again). Transparent static
  // renderers are drawn one by one, back to front, and stay out of batches.
  const std::vector<StaticBatch>& static_batches();
  std::uint32_t static_revision() const { return static_revision_; }
  void statics_changed() { ++static_revision_; }
  // Whether the renderer is drawn through a static batch.
  static bool batched(const MeshRenderer& r);

  // The bits of `rooms` in this world's room table, each name given its own bit the first time
  // it is seen. Past 64 names bits are shared, so a light may then reach a second room of the
  // same bit (never fewer rooms than authored).
  std::uint64_t room_mask(const std::vector<std::string>& rooms);
  std::size_t room_count() const { return room_names_.size(); }

  // The renderers that throw `light`'s shadow, into `out` (emptied first): switched on, casting
  // shadows, opaque, on the light's layers and rooms, and inside its reach (a spot light's
  // cone; a point light's sphere; everything for a directional light).
  // Without `with_batched`, renderers that static batches hold are left out.
  void shadow_casters(const Light& light, std::vector<DrawItem>& out,
                      bool with_batched = true) const;

  void set_backend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }
  RenderBackend* backend() const { return backend_.get(); }
  void render(World& world) override;

  void add(Camera& c) { add_unique(cameras_, &c); }
  void remove(Camera& c) { std::erase(cameras_, &c); }
  void add(MeshRenderer& r) {
    add_unique(renderers_, &r);
    if (r.is_static()) statics_changed();
  }
  void remove(MeshRenderer& r) {
    std::erase(renderers_, &r);
    if (r.is_static()) statics_changed();
  }
  void add(Light& l) { add_unique(lights_, &l); }
  void remove(Light& l) { std::erase(lights_, &l); }
  void add(RenderSettings& s) { add_unique(settings_, &s); }
  void remove(RenderSettings& s) { std::erase(settings_, &s); }

 private:
  template <class T>
  static void add_unique(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }

  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<Light*> lights_;
  std::vector<RenderSettings*> settings_;
  std::unique_ptr<RenderBackend> backend_;
  std::vector<std::string> room_names_;
  std::vector<StaticBatch> batches_;
  std::uint32_t static_revision_ = 1;
  std::uint32_t batches_revision_ = 0;
};

}  // namespace engine
