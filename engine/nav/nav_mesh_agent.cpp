/*
 * Moves an object along a planned list of corners, one time step after another. Planning, stepping
 * and warping all need a mesh, a path query built on that mesh and a point on it; ensure_placed()
 * renews these for the first two, while warp() sets them itself. step() then turns the remaining
 * path length into a speed, the speed into a goal point on the corners, and lets the mesh decide
 * how far towards it the agent gets. place() records every new position, which is how a move made
 * by other code is noticed later.
 */
#include "engine/nav/nav_mesh_agent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/nav/nav_system.h"

namespace engine {

namespace {

float dist_xz(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// How often a moving agent plans again from where it stands, so that being pushed aside by
// other agents never leaves it following a stale corridor.
constexpr float kReplanInterval = 1.0f;
constexpr float kCornerReached = 0.01f;

}  // namespace

void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed)
      .field("angular_speed", &NavMeshAgent::angular_speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("stopping_distance", &NavMeshAgent::stopping_distance)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("base_offset", &NavMeshAgent::base_offset)
      .field("auto_braking", &NavMeshAgent::auto_braking)
      .field("update_rotation", &NavMeshAgent::update_rotation)
      .field("is_stopped", &NavMeshAgent::is_stopped)
      .method("reset_path", &NavMeshAgent::reset_path);
}

void NavMeshAgent::engine_enabled() {
  NavSystem::of(game_object().world()).agents_.push_back(this);
  placed_ = false;
  // Generation 0 marks a mesh not fetched since enabling; step() does not treat the change from 0
  // as a new bake, so it does not replan for it.
  mesh_generation_ = 0;
}

void NavMeshAgent::engine_disabled() {
  if (auto* system = game_object().world().find_system<NavSystem>())
    std::erase(system->agents_, this);
  placed_ = false;
  velocity_ = {};
  current_speed_ = 0;
}

bool NavMeshAgent::ensure_placed() {
  NavSystem& system = NavSystem::of(game_object().world());
  Vec3 foot = transform().position() - Vec3{0, base_offset, 0};
  // A new generation replaces the mesh and the query together and clears placed_, because the
  // polygon index in at_ means nothing on another mesh.
  if (!mesh_ || mesh_generation_ != system.generation_) {
    mesh_ = system.mesh_near(foot);
    mesh_generation_ = system.generation_;
    query_ = mesh_ ? std::make_unique<nav::PathQuery>(*mesh_) : nullptr;
    placed_ = false;
  }
  if (!mesh_) return false;
  // Code that moved the object (a warp by hand, a level start) puts the agent where it is now.
  if (placed_ && (transform().position() - placed_position_).length_squared() < 1e-8f) return true;
  // With the default height 2 and radius 0.5 the search reaches 2 units; farther from the mesh the
  // agent counts as unplaced.
  auto p = mesh_->nearest(foot, std::max(height, 2 * radius));
  if (!p) {
    placed_ = false;
    return false;
  }
  place(*p);
  return true;
}

void NavMeshAgent::place(const nav::NavPoint& p) {
  at_ = p;
  placed_ = true;
  placed_position_ = p.position + Vec3{0, base_offset, 0};
  transform().set_position(placed_position_);
}

bool NavMeshAgent::set_destination(Vec3 target) {
  if (!ensure_placed()) return false;
  // Squared length, so targets within 0.001 of the current one keep the path. A caller that wants
  // a fresh plan must clear has_path_ first, as step() does.
  if (has_path_ && (target - destination_).length_squared() < 1e-6f) return true;
  destination_ = target;
  status_ = query_->find_path(at_.position, target, corners_);
  has_path_ = status_ != nav::PathStatus::Failed && !corners_.empty();
  // The path is planned from where the agent stands, so corner 0 is skipped unless it is the only
  // one.
  next_corner_ = corners_.size() > 1 ? 1 : 0;
  replan_timer_ = 0;
  return has_path_;
}

void NavMeshAgent::reset_path() {
  has_path_ = false;
  corners_.clear();
  next_corner_ = 0;
}

bool NavMeshAgent::warp(Vec3 position) {
  NavSystem& system = NavSystem::of(game_object().world());
  auto mesh = system.mesh_near(position);
  if (!mesh) return false;
  // Both lookups come before any change, so a failed warp leaves the agent and its path as they
  // were.
  auto p = mesh->nearest(position, std::max(height, 2 * radius));
  if (!p) return false;
  if (mesh != mesh_) {
    mesh_ = mesh;
    mesh_generation_ = system.generation_;
    query_ = std::make_unique<nav::PathQuery>(*mesh_);
  }
  reset_path();
  velocity_ = {};
  current_speed_ = 0;
  place(*p);
  return true;
}

float NavMeshAgent::remaining_distance() const {
  if (!has_path_) return 0;
  float d = 0;
  Vec3 from = at_.position;
  for (std::size_t i = next_corner_; i < corners_.size(); ++i) {
    d += distance(from, corners_[i]);
    from = corners_[i];
  }
  return d;
}

void NavMeshAgent::face(Vec3 direction, float dt) {
  Vec3 flat{direction.x, 0, direction.z};
  if (flat.length_squared() < 1e-8f) return;
  Quat goal = Quat::look_rotation(flat.normalized());
  Quat now = transform().rotation();
  float gap = angle(now, goal);
  float turn = angular_speed * dt;
  // Turns by at most `turn`: with 120 degrees per second and dt 0.05 that is 6 degrees, so a gap
  // of 90 is closed by 6/90 of the way.
  transform().set_rotation(gap <= turn || gap < 1e-3f ? goal : slerp(now, goal, turn / gap));
}

void NavMeshAgent::step(float dt) {
  // Read before ensure_placed(), which overwrites it.
  const std::uint64_t planned_on = mesh_generation_;
  if (!ensure_placed()) return;
  // Baked again (an obstacle came or went): the path may cross what is shut now or go round
  // what has opened.
  if (has_path_ && planned_on != 0 && planned_on != mesh_generation_) {
    Vec3 target = destination_;
    has_path_ = false;
    set_destination(target);
  }
  float remaining = remaining_distance();
  float travel_limit = std::max(0.0f, remaining - stopping_distance);
  bool moving = has_path_ && !is_stopped && travel_limit > 1e-4f;
  float desired = 0;
  if (moving) {
    desired = speed;
    // Highest speed that can still brake to zero in the distance left: with acceleration 8 and
    // 0.25 to go, sqrt(2 * 8 * 0.25) = 2.
    if (auto_braking) desired = std::min(desired, std::sqrt(2 * acceleration * travel_limit));
  }
  float change = acceleration * dt;
  current_speed_ += std::clamp(desired - current_speed_, -change, change);
  if (!moving && has_path_ && !is_stopped) current_speed_ = 0;  // arrived
  current_speed_ = std::max(current_speed_, 0.0f);

  Vec3 start = at_.position;
  Vec3 goal = start;
  Vec3 heading;
  if (has_path_ && current_speed_ > 0) {
    // Capped by travel_limit so one long step cannot run past the stopping distance.
    float left = std::min(current_speed_ * dt, travel_limit);
    // Spends the step across corners: with 0.5 to go and a corner 0.2 away, the other 0.3 is
    // walked towards the next one.
    while (left > 0 && next_corner_ < corners_.size()) {
      Vec3 corner = corners_[next_corner_];
      float seg = dist_xz(goal, corner);
      if (seg > 1e-6f) heading = corner - goal;
      if (seg <= left) {
        goal = corner;
        left -= seg;
        // Keeps next_corner_ on the last corner, so remaining_distance() still measures to the end
        // of the path.
        if (next_corner_ + 1 >= corners_.size()) break;
        ++next_corner_;
      } else {
        Vec3 d = corner - goal;
        goal = goal + d * (left / seg);
        left = 0;
      }
    }
    while (next_corner_ + 1 < corners_.size() &&
           dist_xz(goal, corners_[next_corner_]) < kCornerReached) {
      ++next_corner_;
    }
  } else if (!has_path_ && current_speed_ > 0) {
    // Coasting to a stop after the path was dropped.
    goal = start + velocity_.normalized() * (current_speed_ * dt);
    heading = velocity_;
  }
  nav::NavPoint next = mesh_->move_along_surface(at_, goal);
  // Taken from the distance really covered, which is shorter than planned when the agent slides
  // along an edge.
  velocity_ = dt > 0 ? (next.position - start) / dt : Vec3{};
  place(next);
  if (update_rotation && heading.length_squared() > 0) face(heading, dt);

  if (has_path_ && moving) {
    replan_timer_ += dt;
    if (replan_timer_ >= kReplanInterval) {
      Vec3 target = destination_;
      // Without this set_destination() would see the same target and keep the old path.
      has_path_ = false;
      set_destination(target);
    }
  }
}

}  // namespace engine
