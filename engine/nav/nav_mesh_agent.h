// NavMeshAgent: moves its object along smoothed paths on the nav mesh, each frame in scaled
// time (it stands still while the time scale is 0), speeding up and braking with its
// acceleration, turning towards where it goes, stopping within stopping_distance of the
// destination and keeping apart from other agents. An unreachable destination sends it to the
// nearest point it can reach.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/nav/path_query.h"

namespace engine {

class NavMeshSurface;
class NavSystem;

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;
  float angular_speed = 120.0f;  // degrees per second
  float acceleration = 8.0f;
  float stopping_distance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  float base_offset = 0.0f;  // height of the object's origin above the walkable surface
  bool auto_braking = true;
  bool update_rotation = true;
  bool is_stopped = false;

  static void describe(TypeBuilder<NavMeshAgent>& t);

  // Plans a path from where the agent stands; false when it is not on a nav mesh. The same
  // destination again keeps the path it has.
  bool set_destination(Vec3 target);
  Vec3 destination() const { return destination_; }
  void reset_path();
  // Puts the agent at the walkable point nearest `position` at once, without a path.
  bool warp(Vec3 position);

  bool has_path() const { return has_path_; }
  nav::PathStatus path_status() const { return status_; }
  // Length of the path still ahead (0 without a path).
  float remaining_distance() const;
  Vec3 velocity() const { return velocity_; }
  const std::vector<Vec3>& path_corners() const { return corners_; }
  bool is_on_nav_mesh() const { return placed_; }

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class NavSystem;

  bool ensure_placed();
  void step(float dt);
  void place(const nav::NavPoint& p);
  void face(Vec3 direction, float dt);

  std::shared_ptr<const nav::NavMesh> mesh_;
  std::unique_ptr<nav::PathQuery> query_;
  nav::NavPoint at_;
  Vec3 placed_position_;  // where the agent last put its object
  bool placed_ = false;
  Vec3 destination_;
  std::vector<Vec3> corners_;
  std::size_t next_corner_ = 0;
  bool has_path_ = false;
  nav::PathStatus status_ = nav::PathStatus::Failed;
  float current_speed_ = 0;
  Vec3 velocity_;
  float replan_timer_ = 0;
  std::uint64_t mesh_generation_ = 0;
};

}  // namespace engine
