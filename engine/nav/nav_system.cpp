#include "engine/nav/nav_system.h"

#include <algorithm>
#include <cmath>

#include "engine/nav/nav_mesh_obstacle.h"

namespace engine {

void NavSystem::input(World&) {
  // Bakes run beside the frames; a finished one is taken in at the start of a frame.
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    NavMeshSurface& s = *surfaces_[i];
    if (s.background_bake_ready())
      s.finish_background_bake();
    else
      s.start_bake_in_background();
  }
}

std::shared_ptr<const nav::NavMesh> NavSystem::mesh_near(Vec3 p) {
  std::shared_ptr<const nav::NavMesh> best;
  float best_d = nav::NavMesh::kUnlimited;
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    auto mesh = surfaces_[i]->nav_mesh();
    if (!mesh || mesh->empty()) continue;
    const auto& s = mesh->settings();
    if (mesh->locate(p, s.agent_height, s.max_climb)) return mesh;
    if (auto q = mesh->nearest(p); q && distance(q->position, p) < best_d) {
      best_d = distance(q->position, p);
      best = mesh;
    }
  }
  return best;
}

void NavSystem::post_update(World& world) {
  float dt = world.time().delta_time;
  if (dt <= 0) return;
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent* a = agents_[i];
    world.guarded(a, "agent move", [&] { a->step(dt); });
  }
  separate();
}

// Agents closer than the sum of their radii are pushed apart, half the overlap each, along
// the line between them; the push stays on the walkable area.
void NavSystem::separate() {
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent& a = *agents_[i];
    if (!a.placed_) continue;
    for (std::size_t j = i + 1; j < agents_.size(); ++j) {
      NavMeshAgent& b = *agents_[j];
      if (!b.placed_ || a.mesh_ != b.mesh_) continue;
      Vec3 pa = a.at_.position, pb = b.at_.position;
      if (std::fabs(pa.y - pb.y) > std::max(a.height, b.height)) continue;
      Vec3 d{pb.x - pa.x, 0, pb.z - pa.z};
      float dist = d.length();
      float reach = a.radius + b.radius;
      if (dist >= reach) continue;
      // Agents on the same spot part along a direction of their own, fixed by their order.
      Vec3 n = dist > 1e-4f
                   ? d / dist
                   : Vec3{std::cos(static_cast<float>(j)), 0, std::sin(static_cast<float>(j))};
      float push = (reach - dist) * 0.5f;
      a.place(a.mesh_->move_along_surface(a.at_, pa - n * push));
      b.place(b.mesh_->move_along_surface(b.at_, pb + n * push));
    }
  }
}

}  // namespace engine
