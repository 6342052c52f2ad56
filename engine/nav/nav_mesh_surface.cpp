/*
 * Gathers the colliders of a scene as shapes and turns them into a nav mesh, at once or on a
 * worker. Both ways build from copies of the shapes and settings, and the result lands in mesh_ as
 * a new shared object. A background result waits in pending_ until a caller needs the mesh or
 * NavSystem finds it ready. Whenever mesh_ is replaced here, or a surface comes or goes, NavSystem
 * is told through surface_baked().
 */
#include "engine/nav/nav_mesh_surface.h"

#include <chrono>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/character_controller.h"

namespace engine {

void NavMeshSurface::describe(TypeBuilder<NavMeshSurface>& t) {
  t.field("agent_radius", &NavMeshSurface::agent_radius)
      .field("agent_height", &NavMeshSurface::agent_height)
      .field("max_climb", &NavMeshSurface::max_climb)
      .field("max_slope", &NavMeshSurface::max_slope)
      .field("cell_size", &NavMeshSurface::cell_size)
      .field("include_layers", &NavMeshSurface::include_layers)
      .field("collect_children", &NavMeshSurface::collect_children)
      .method("bake", &NavMeshSurface::bake);
}

std::vector<physics::Shape> NavMeshSurface::collect_geometry() const {
  World& world = game_object().world();
  std::uint32_t mask = physics::kAllLayers;
  // The mask has to restart from zero, or the named layers would be added to a full mask and
  // filter nothing.
  if (!include_layers.empty()) {
    mask = 0;
    for (const std::string& name : include_layers)
      mask |= physics::layer_bit(world.layers().layer(name));
  }
  std::vector<Collider*> colliders = collect_children
                                         ? game_object().get_components_in_children<Collider>()
                                         : world.find_objects_of_type<Collider>();
  std::vector<physics::Shape> shapes;
  for (Collider* c : colliders) {
    const GameObject& go = c->game_object();
    // The search through the world is not limited to one scene, so the scene is compared for each
    // collider.
    if (!c->is_active_and_enabled() || c->is_trigger || go.scene() != game_object().scene()) {
      continue;
    }
    if (!(mask & physics::layer_bit(go.layer()))) continue;
    // Anything that moves is no part of the level's floor plan; an obstacle stands for the
    // colliders of its object and below, whether it blocks now or not.
    if (c->attached_rigidbody() || go.get_component_in_parent<CharacterController>() ||
        go.get_component_in_parent<NavMeshAgent>() ||
        go.get_component_in_parent<NavMeshObstacle>()) {
      continue;
    }
    shapes.push_back(c->world_shape());
  }
  // This also marks the appended obstacles as baked in, so gathering shapes without building a
  // mesh from them would leave those marks wrong.
  if (auto* obstacles = world.find_system<NavObstacleSystem>()) obstacles->append(*this, shapes);
  return shapes;
}

nav::BuildSettings NavMeshSurface::build_settings() const {
  nav::BuildSettings s;
  s.agent_radius = agent_radius;
  s.agent_height = agent_height;
  s.max_climb = max_climb;
  s.max_slope = max_slope;
  s.cell_size = cell_size;
  return s;
}

void NavMeshSurface::bake() {
  // A build still running in the background saw older geometry: it is waited for and dropped.
  if (pending_.valid()) pending_.get();
  std::vector<physics::Shape> shapes = collect_geometry();
  // A fresh object, not an overwrite: whoever still holds the old mesh keeps it intact, and a
  // changed pointer shows that a bake took place.
  mesh_ = std::make_shared<const nav::NavMesh>(nav::NavMesh::build(shapes, build_settings()));
  if (auto* system = game_object().world().find_system<NavSystem>()) system->surface_baked();
}

// NavSystem::input() calls this every frame, so the first check makes repeats free. The captures
// are filled on the calling thread, before the worker starts.
void NavMeshSurface::start_bake_in_background() {
  if (mesh_ || pending_.valid()) return;
  // The build reads nothing but these copies, so it may run beside the frame.
  pending_ = build_beside_frames([shapes = collect_geometry(), settings = build_settings()] {
    return nav::NavMesh::build(shapes, settings);
  });
}

bool NavMeshSurface::background_bake_ready() const {
  // wait_for() needs a valid future, hence the order; a wait of zero seconds only polls.
  return pending_.valid() &&
         pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void NavMeshSurface::finish_background_bake() const {
  if (!pending_.valid()) return;
  // get() blocks until the build ends and empties pending_, so a second call returns early.
  mesh_ = std::make_shared<const nav::NavMesh>(pending_.get());
  if (auto* system = game_object().world().find_system<NavSystem>()) system->surface_baked();
}

bool NavMeshSurface::is_baked() const {
  finish_background_bake();
  return mesh_ != nullptr;
}

std::shared_ptr<const nav::NavMesh> NavMeshSurface::nav_mesh() {
  if (!is_active_and_enabled()) return nullptr;
  finish_background_bake();
  if (!mesh_) bake();
  return mesh_;
}

void NavMeshSurface::engine_enabled() {
  NavSystem& system = NavSystem::of(game_object().world());
  // mesh_near() takes the first surface that holds the point, so the order of enabling decides
  // between overlapping ones.
  system.surfaces_.push_back(this);
  system.surface_baked();
}

void NavMeshSurface::engine_disabled() {
  if (auto* system = game_object().world().find_system<NavSystem>()) {
    // The list holds raw pointers, so this one must leave it; mesh_ stays for the next enabling.
    std::erase(system->surfaces_, this);
    system->surface_baked();
  }
}

}  // namespace engine
