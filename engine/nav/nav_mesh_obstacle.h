// NavMeshObstacle: a box that the walkable area leaves out while the obstacle is enabled on an
// active object (a shut door leaf, a crate pushed into a corridor). Obstacles are baked into the
// nav mesh of their scene: disabling one bakes its scene's surfaces again at the start of the
// next frame, and one that was enabled or moved is baked where it stands once it has stayed
// still for `time_to_stationary`. Agents then plan on the new mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/geometry.h"

namespace engine {

class NavMeshSurface;

class NavMeshObstacle : public Component {
 public:
  // The box in the object's local space, placed by its world position, rotation and scale.
  Vec3 centre;
  Vec3 size = Vec3::one();
  // Seconds of unscaled time an obstacle must stand still after it was enabled or moved before
  // the area is baked around it, so a swinging door is baked once, where it comes to rest.
  float time_to_stationary = 0.5f;

  static void describe(TypeBuilder<NavMeshObstacle>& t);

  physics::Box world_box() const;
  // Whether the nav mesh of its scene was last baked with this obstacle where it stands now.
  bool is_baked_in() const;

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class NavObstacleSystem;

  physics::Pose pose_now() const;

  physics::Pose seen_;       // where it stood at the last check
  physics::Pose requested_;  // where it stood when it last asked for a bake
  physics::Pose baked_;      // where it stood when it was last baked in
  float still_for_ = 0;
  bool asked_ = false;
  bool baked_in_ = false;
};

// Watches the enabled obstacles once a frame (before the nav system's own bakes) and bakes the
// surfaces of every scene whose obstacles have changed since their mesh was baked.
class NavObstacleSystem final : public System {
 public:
  static NavObstacleSystem& of(World& world) { return world.system<NavObstacleSystem>(); }

  void input(World& world) override;

  void scene_unloaded(World& world, Scene& scene) override;

  // What a surface's bake takes in besides its colliders: the enabled obstacles of its scene
  // (of its own object and below when it collects only its children), whatever their layer.
  // Marks them as baked in where they stand.
  void append(const NavMeshSurface& surface, std::vector<physics::Shape>& shapes);

  const std::vector<NavMeshObstacle*>& obstacles() const { return obstacles_; }

 private:
  friend class NavMeshObstacle;

  void request(const Scene* scene);

  std::vector<NavMeshObstacle*> obstacles_;
  std::vector<const Scene*> stale_;
};

}  // namespace engine
