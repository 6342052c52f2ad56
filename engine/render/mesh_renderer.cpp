#include "engine/render/mesh_renderer.h"

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

void MeshRenderer::set_shared_material(Ref<Material> material) {
  material_ = material;
  instance_.reset();
}

Material& MeshRenderer::material() {
  if (!instance_) {
    if (const Material* shared = material_.get())
      instance_ = shared->instantiate();
    else
      instance_ = std::make_unique<Material>("Default-Material (Instance)");
  }
  return *instance_;
}

const Material* MeshRenderer::drawn_material() const {
  return instance_ ? instance_.get() : material_.get();
}

Bounds MeshRenderer::bounds() const {
  return primitive_mesh(mesh_).bounds.transformed(model_matrix());
}

void MeshRenderer::set_rooms(std::vector<std::string> rooms) {
  rooms_ = std::move(rooms);
  if (auto* rs = game_object().world().find_system<RenderSystem>()) room_mask_ = rs->room_mask(rooms_);
}

void MeshRenderer::engine_enabled() {
  auto& rs = game_object().world().system<RenderSystem>();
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
      .field("rooms", &MeshRenderer::rooms_);
}

}  // namespace engine
