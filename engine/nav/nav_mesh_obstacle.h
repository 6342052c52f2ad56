// NavMeshObstacle: a box that the walkable area leaves out while the obstacle is enabled on an
// active object (a shut door leaf, a crate pushed into a corridor). Obstacles are baked into the
// nav mesh of their scene: disabling one bakes its scene's surfaces again from the start of the
// next frame, and one that was enabled or moved is baked where it stands once it has stayed
// still for `time_to_stationary`. Such a bake runs on a worker thread while the frames go on and
// is taken in `NavObstacleSystem::kTakeInSeconds` of unscaled time after it began (waiting for
// the rest then, if any), so what agents see never depends on the worker's timing. Agents then
// plan on the new mesh.
#pragma once

#include <cstdint>
#include <future>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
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
  // How long after an obstacle's change its bake is taken in: long enough for the worker to
  // build a house's mesh beside the frames, short next to a door's swing.
  static constexpr double kTakeInSeconds = 0.25;

  static NavObstacleSystem& of(World& world) { return world.system<NavObstacleSystem>(); }
  ~NavObstacleSystem() override;

  void input(World& world) override;

  void scene_unloaded(World& world, Scene& scene) override;

  // What a surface's bake takes in besides its colliders: the enabled obstacles of its scene
  // (of its own object and below when it collects only its children), whatever their layer.
  // Marks them as baked in where they stand.
  void append(const NavMeshSurface& surface, std::vector<physics::Shape>& shapes);

  const std::vector<NavMeshObstacle*>& obstacles() const { return obstacles_; }

 private:
  friend class NavMeshObstacle;

  // A bake running on the worker for a surface, and when it is taken in.
  struct Rebuild {
    Ref<NavMeshSurface> surface;
    std::future<nav::NavMesh> mesh;
    double due = 0;
    const nav::NavMesh* replaces = nullptr;  // a surface baked since then drops this one
  };

  void request(const Scene* scene);
  void take_in_due(World& world);
  void start_rebuild(World& world, NavMeshSurface& surface);

  std::vector<NavMeshObstacle*> obstacles_;
  std::vector<const Scene*> stale_;
  std::vector<const Scene*> scenes_;  // kept between frames
  std::vector<Rebuild> rebuilds_;
  // Builds whose meshes are no longer wanted (superseded, or their surface gone): kept until
  // they finish, so dropping one never makes a frame wait for the worker.
  std::vector<std::future<nav::NavMesh>> retired_;
};

}  // namespace engine
