// Draws one of the built-in meshes at its object's transform with a material. The material
// asset is shared; material() gives this renderer its own copy on first use, which it owns and
// draws from then on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/primitive_mesh.h"

namespace engine {

class MeshRenderer final : public Component {
 public:
  MeshKind mesh() const { return mesh_; }
  void set_mesh(MeshKind mesh) { mesh_ = mesh; }

  // The asset as set in data (may be empty).
  Ref<Material> shared_material() const { return material_; }
  // Replaces the asset and drops this renderer's own copy.
  void set_shared_material(Ref<Material> material);
  // This renderer's own material, copied from the shared one on first call (a plain default
  // material when there is none). Changes to it touch no other renderer.
  Material& material();
  bool has_material_instance() const { return instance_ != nullptr; }
  // What to draw with: the own copy if there is one, else the shared asset; null for none.
  const Material* drawn_material() const;

  // A static renderer never moves: it is merged at load with the other static renderers of its
  // material, rooms and neighbourhood into one buffer drawn in one call. Moving its object
  // afterwards does not move what is drawn.
  bool is_static() const { return static_; }
  void set_static(bool on);

  bool cast_shadows() const { return cast_shadows_; }
  void set_cast_shadows(bool on) { cast_shadows_ = on; }
  bool receive_shadows() const { return receive_shadows_; }
  void set_receive_shadows(bool on) { receive_shadows_ = on; }

  // The rooms this renderer stands in (a wall between two lists both). Lights authored for
  // rooms reach it only when they share one; a renderer in no room is reached by every light.
  const std::vector<std::string>& rooms() const { return rooms_; }
  void set_rooms(std::vector<std::string> rooms);
  // The rooms as bits of the render system's room table (0: none).
  std::uint64_t room_mask() const { return room_mask_; }

  // Object to world, including scale.
  Mat4 model_matrix() const { return transform().local_to_world(); }
  // World-space box around the drawn mesh.
  Bounds bounds() const;

  static void describe(TypeBuilder<MeshRenderer>& t);

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  MeshKind mesh_ = MeshKind::Box;
  Ref<Material> material_;
  bool cast_shadows_ = true;
  bool receive_shadows_ = true;
  bool static_ = false;
  std::vector<std::string> rooms_;
  std::uint64_t room_mask_ = 0;
  std::unique_ptr<Material> instance_;
};

}  // namespace engine
