/*
 * Keeps a renderer's material, rooms and static flag in step with the world's render system.
 * Enabling works out the room mask and adds the renderer to the system, and disabling removes it.
 * Changes that would make merged static geometry stale are passed on as statics_changed(), but
 * only for a renderer that is active and enabled.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {
// A static renderer's batch is made from its drawn material: a new one means new batches.
void batch_changed(MeshRenderer& r) {
  if (!r.is_static() || !r.is_active_and_enabled()) return;
  if (auto* rs = r.game_object().world().find_system<RenderSystem>()) rs->statics_changed();
}
}  // namespace

void MeshRenderer::set_shared_material(Ref<Material> material) {
  material_ = material;
  // With the copy gone, drawn_material() falls back to the new asset. References returned earlier
  // by material() dangle from here.
  instance_.reset();
  batch_changed(*this);
}

Material& MeshRenderer::material() {
  if (!instance_) {
    if (const Material* shared = material_.get())
      instance_ = shared->instantiate();
    else
      instance_ = std::make_unique<Material>("Default-Material (Instance)");
    batch_changed(*this);
  }
  return *instance_;
}

const Material* MeshRenderer::drawn_material() const {
  return instance_ ? instance_.get() : material_.get();
}

Bounds MeshRenderer::bounds() const {
  // Encloses the turned box of the mesh, not its turned vertices, so a rotated sphere gets a box
  // larger than it needs.
  return primitive_mesh(mesh_).bounds.transformed(model_matrix());
}

void MeshRenderer::set_rooms(std::vector<std::string> rooms) {
  rooms_ = std::move(rooms);
  // With no render system the old mask stays until engine_enabled() works it out again.
  if (auto* rs = game_object().world().find_system<RenderSystem>())
    room_mask_ = rs->room_mask(rooms_);
}

void MeshRenderer::set_static(bool on) {
  if (on == static_) return;
  static_ = on;
  if (auto* rs = game_object().world().find_system<RenderSystem>(); rs && is_active_and_enabled())
    rs->statics_changed();
}

void MeshRenderer::engine_enabled() {
  auto& rs = game_object().world().system<RenderSystem>();
  // Scene data writes rooms_ directly through describe(), without set_rooms(), so the mask has to
  // be made here.
  room_mask_ = rs.room_mask(rooms_);
  rs.add(*this);
}

void MeshRenderer::engine_disabled() {
  if (auto* rs = game_object().world().find_system<RenderSystem>()) rs->remove(*this);
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh_)
      .field("material", &MeshRenderer::material_)
      .field("cast_shadows", &MeshRenderer::cast_shadows_)
      .field("receive_shadows", &MeshRenderer::receive_shadows_)
      .field("rooms", &MeshRenderer::rooms_)
      .field("static", &MeshRenderer::static_);
}

}  // namespace engine
