// NavMeshSurface: bakes the walkable area of its scene from the solid, static colliders in it
// (floors and the obstacles standing on them) with one agent's size. The bake runs at the start
// of the first frame after the surface is enabled, or earlier when an agent or a query needs it,
// and again whenever bake() is called.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavMeshSurface : public Component {
 public:
  float agent_radius = 0.5f;
  float agent_height = 2.0f;
  float max_climb = 0.4f;
  float max_slope = 45.0f;
  float cell_size = 0.0f;  // 0: a third of the agent radius
  // Layers whose colliders count (empty: every layer).
  std::vector<std::string> include_layers;
  // Only colliders on this object and below it, instead of the whole scene.
  bool collect_children = false;

  static void describe(TypeBuilder<NavMeshSurface>& t);

  void bake();
  bool is_baked() const { return mesh_ != nullptr; }
  // Bakes first if that has not happened yet. Null while the surface is disabled.
  std::shared_ptr<const nav::NavMesh> nav_mesh();

  // What the bake takes in: solid colliders that do not move with a body, a character
  // controller or an agent.
  std::vector<physics::Shape> collect_geometry() const;

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  std::shared_ptr<const nav::NavMesh> mesh_;
};

}  // namespace engine
