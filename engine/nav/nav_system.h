// The world's navigation: starts the bakes of surfaces that are waiting at the start of the
// frame (they run on a worker thread) and takes in the finished ones, and moves
// every agent after the frame's updates (in scaled time), then pushes overlapping agents apart.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

class NavSystem final : public System {
 public:
  static NavSystem& of(World& world) { return world.system<NavSystem>(); }

  void input(World& world) override;
  void post_update(World& world) override;

  // The nav mesh under or nearest to `p` among the enabled surfaces, baking them if needed.
  std::shared_ptr<const nav::NavMesh> mesh_near(Vec3 p);
  const std::vector<NavMeshAgent*>& agents() const { return agents_; }

 private:
  friend class NavMeshSurface;
  friend class NavObstacleSystem;
  friend class NavMeshAgent;

  void separate();
  // A surface was baked, enabled or disabled: agents look for their mesh again.
  void surface_baked() { ++generation_; }

  std::vector<NavMeshSurface*> surfaces_;
  std::vector<NavMeshAgent*> agents_;
  std::uint64_t generation_ = 1;
};

}  // namespace engine
