#include "engine/nav/nav_mesh_obstacle.h"

#include <algorithm>
#include <chrono>

#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"

namespace engine {

namespace {

bool same(const physics::Pose& a, const physics::Pose& b) {
  return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

bool under(const GameObject& object, const GameObject& root) {
  for (const GameObject* go = &object; go; go = go->parent())
    if (go == &root) return true;
  return false;
}

}  // namespace

void NavMeshObstacle::describe(TypeBuilder<NavMeshObstacle>& t) {
  t.field("centre", &NavMeshObstacle::centre)
      .field("size", &NavMeshObstacle::size)
      .field("time_to_stationary", &NavMeshObstacle::time_to_stationary);
}

physics::Pose NavMeshObstacle::pose_now() const {
  const Transform& t = transform();
  return {t.position(), t.rotation(), t.lossy_scale()};
}

physics::Box NavMeshObstacle::world_box() const {
  return physics::make_box(pose_now(), centre, size);
}

bool NavMeshObstacle::is_baked_in() const { return baked_in_ && same(baked_, pose_now()); }

void NavMeshObstacle::engine_enabled() {
  NavObstacleSystem::of(game_object().world()).obstacles_.push_back(this);
  // Counts as a move: the area is baked around it once it stands still.
  seen_ = pose_now();
  still_for_ = 0;
  asked_ = false;
}

void NavMeshObstacle::engine_disabled() {
  auto* system = game_object().world().find_system<NavObstacleSystem>();
  if (!system) return;
  std::erase(system->obstacles_, this);
  if (baked_in_) system->request(game_object().scene());
  baked_in_ = false;
}

void NavObstacleSystem::request(const Scene* scene) {
  if (std::find(stale_.begin(), stale_.end(), scene) == stale_.end()) stale_.push_back(scene);
}

NavObstacleSystem::~NavObstacleSystem() = default;

void NavObstacleSystem::take_in_due(World& world) {
  std::erase_if(retired_, [](const std::future<nav::NavMesh>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  if (rebuilds_.empty()) return;
  const double now = world.time().unscaled_time;
  std::erase_if(rebuilds_, [this, now](Rebuild& r) {
    if (!r.surface) {
      // Superseded or gone with its scene: the worker's result is dropped once it is done.
      retired_.push_back(std::move(r.mesh));
      return true;
    }
    if (now + 1e-9 < r.due) return false;
    nav::NavMesh mesh = r.mesh.get();
    NavMeshSurface& s = *r.surface;
    // Baked at once in the meantime: that mesh saw newer geometry.
    if (s.mesh_.get() != r.replaces) return true;
    s.mesh_ = std::make_shared<const nav::NavMesh>(std::move(mesh));
    if (auto* system = s.game_object().world().find_system<NavSystem>()) system->surface_baked();
    return true;
  });
}

void NavObstacleSystem::start_rebuild(World& world, NavMeshSurface& surface) {
  for (Rebuild& r : rebuilds_) {
    if (r.surface.get() != &surface) continue;
    // Superseded: the running build saw the obstacles as they were. Left to finish on its
    // own; the frame does not wait for it.
    r.surface = nullptr;
  }
  Rebuild r;
  r.surface = &surface;
  r.replaces = surface.mesh_.get();
  r.due = world.time().unscaled_time + kTakeInSeconds;
  // The build reads nothing but these copies, so it may run beside the frames.
  r.mesh = build_beside_frames(
      [shapes = surface.collect_geometry(), settings = surface.build_settings()] {
        return nav::NavMesh::build(shapes, settings);
      });
  rebuilds_.push_back(std::move(r));
}

void NavObstacleSystem::input(World& world) {
  take_in_due(world);
  const float dt = world.time().unscaled_delta_time;
  for (NavMeshObstacle* o : obstacles_) {
    physics::Pose now = o->pose_now();
    if (!same(now, o->seen_)) {
      o->seen_ = now;
      o->still_for_ = 0;
      o->asked_ = false;
      continue;
    }
    o->still_for_ += dt;
    if (o->asked_ || o->still_for_ < o->time_to_stationary) continue;
    // Asked once per resting place, so a scene without a surface is not searched every frame.
    o->asked_ = true;
    if (!o->is_baked_in()) request(o->game_object().scene());
  }
  if (stale_.empty()) return;
  scenes_.swap(stale_);
  stale_.clear();
  for (NavMeshSurface* s : world.find_objects_of_type<NavMeshSurface>()) {
    // A surface that has not baked yet takes the obstacles in when it does.
    if (!s->is_active_and_enabled() || !s->is_baked()) continue;
    if (std::find(scenes_.begin(), scenes_.end(), s->game_object().scene()) == scenes_.end()) {
      continue;
    }
    world.guarded(s, "nav mesh bake", [this, &world, s] { start_rebuild(world, *s); });
  }
  scenes_.clear();
}

void NavObstacleSystem::scene_unloaded(World&, Scene& scene) { std::erase(stale_, &scene); }

void NavObstacleSystem::append(const NavMeshSurface& surface, std::vector<physics::Shape>& shapes) {
  const GameObject& owner = surface.game_object();
  for (NavMeshObstacle* o : obstacles_) {
    const GameObject& go = o->game_object();
    if (go.scene() != owner.scene()) continue;
    if (surface.collect_children && !under(go, owner)) continue;
    shapes.push_back(o->world_box());
    o->baked_ = o->pose_now();
    o->baked_in_ = true;
  }
}

}  // namespace engine
