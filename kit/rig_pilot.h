// Drives the player rig through the same input a person uses: W held to walk, the mouse moved
// to turn the view. Bots and scripted runs call it once before each frame; it sets that
// frame's input and says whether the goal is reached. Walking follows a path on the
// navigation mesh, re-planned from wherever the rig stands each frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/path_query.h"

namespace kit {

class FirstPersonController;

class RigPilot {
 public:
  enum class Step { Going, Arrived, Failed };

  explicit RigPilot(engine::World& world) : world_(&world) {}
  ~RigPilot();
  RigPilot(const RigPilot&) = delete;
  RigPilot& operator=(const RigPilot&) = delete;

  // The most the view turns in one frame, in degrees (a quick flick of the mouse).
  float max_turn_per_frame = 12;
  // How far off the walking direction may be before the rig stops to turn first.
  float walk_heading_tolerance = 50;

  // Arrived once the rig's feet are within `within` units of `goal`, horizontally. Failed,
  // with the reason in `why`, when there is no rig taking input, no navigation mesh under
  // it, or the goal cannot be reached.
  Step walk_to(engine::Vec3 goal, float within, std::string& why);
  // Arrived once the view points at `point` (within half a degree). Failed when there is no
  // rig taking input or the point lies beyond the view's pitch limits.
  Step look_at(engine::Vec3 point, std::string& why);
  // Lets go of the keys it holds.
  void release();

  // The rig it drives: the world's first enabled one.
  FirstPersonController* rig() const;

 private:
  FirstPersonController* live_rig(std::string& why) const;
  void turn(FirstPersonController& rig, float yaw_by, float pitch_by);
  void hold_walk(bool on);

  engine::World* world_;
  engine::Vec2 mouse_{0, 0};
  bool mouse_placed_ = false;
  bool walking_ = false;
  std::shared_ptr<const engine::nav::NavMesh> mesh_;
  std::unique_ptr<engine::nav::PathQuery> query_;
  std::vector<engine::Vec3> corners_;
};

// The centre of what an object shows: the box around its active renderers, else around its
// enabled colliders, else its position.
engine::Vec3 bounds_centre(const engine::GameObject& object);

}  // namespace kit
