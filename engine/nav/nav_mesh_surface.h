// NavMeshSurface: bakes the walkable area of its scene from the solid, static colliders in it
// (floors and the obstacles standing on them) with one agent's size. The first bake starts at
// the start of the first frame after the surface is enabled: the geometry is gathered then and
// the mesh is built on a worker thread, so the frame does not wait for it. Whatever needs the
// mesh before it is ready (an agent, a query, is_baked()) waits for the rest of that build, so
// what the game sees never depends on the worker's timing. bake() builds at once, every time.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

// Runs a nav mesh build beside the frames, on its own thread; a build without threads (the
// browser's) makes it at once, so the future is ready when it is handed back.
template <class Build>
std::future<nav::NavMesh> build_beside_frames(Build build) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  std::promise<nav::NavMesh> made;
  made.set_value(build());
  return made.get_future();
#else
  return std::async(std::launch::async, std::move(build));
#endif
}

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
  bool is_baked() const;
  // A build runs on the worker thread, or has finished there and waits to be taken in.
  bool is_bake_running() const { return pending_.valid(); }
  // Gathers the geometry now and builds the mesh on a worker thread (nothing happens while a
  // build is already running or the surface has a mesh).
  void start_bake_in_background();
  // Bakes first if that has not happened yet. Null while the surface is disabled.
  std::shared_ptr<const nav::NavMesh> nav_mesh();

  // What the bake takes in: solid colliders that do not move with a body, a character
  // controller or an agent.
  std::vector<physics::Shape> collect_geometry() const;

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class NavSystem;
  friend class NavObstacleSystem;
  // Waits for a build started in the background, if any, and takes its mesh.
  void finish_background_bake() const;
  bool background_bake_ready() const;
  nav::BuildSettings build_settings() const;

  mutable std::shared_ptr<const nav::NavMesh> mesh_;
  mutable std::future<nav::NavMesh> pending_;
};

}  // namespace engine
