/*
 * Steers the player rig through the input system, with a held W key and pointer moves, instead of
 * moving it directly. walk_to and look_at each do one step and are called again while they return
 * Going; they read the rig's position and view anew each time, so errors do not add up. Both turn
 * the view through turn, and the key state is shared, so look_at and each end of a walk let the
 * key go.
 */
#include "kit/rig_pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/input.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "kit/first_person_controller.h"

namespace kit {

namespace {

// Ignores height: from (0, 0, 0) to (3, 5, 4) is 5.
float flat_distance(engine::Vec3 a, engine::Vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Yaw in degrees that faces along (dx, dz): 0 looks along +Z, 90 along +X.
float heading(float dx, float dz) { return std::atan2(dx, dz) * engine::kRadToDeg; }

std::string units(float d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", d);
  return buf;
}

}  // namespace

// An injected key would stay down after the pilot is gone. The world must still exist here if the
// pilot is walking.
RigPilot::~RigPilot() { release(); }

FirstPersonController* RigPilot::rig() const { return FirstPersonController::main(*world_); }

// Writes a reason only when it returns null.
FirstPersonController* RigPilot::live_rig(std::string& why) const {
  FirstPersonController* r = rig();
  if (!r) {
    why = "there is no player rig in the scene";
    return nullptr;
  }
  if (!r->controls_live()) {
    why = "the player takes no input now (its controls are switched off)";
    return nullptr;
  }
  return r;
}

void RigPilot::hold_walk(bool on) {
  // Sends changes only, so a release while not walking does not lift a W that something else holds
  // down.
  if (on == walking_) return;
  walking_ = on;
  world_->system<engine::Input>().inject_key("W", on);
}

void RigPilot::release() { hold_walk(false); }

void RigPilot::turn(FirstPersonController& r, float yaw_by, float pitch_by) {
  // Limits one call's turn; with a limit of 10, a turn of 25 takes steps of 10, 10 and 5.
  yaw_by = std::clamp(yaw_by, -max_turn_per_frame, max_turn_per_frame);
  pitch_by = std::clamp(pitch_by, -max_turn_per_frame, max_turn_per_frame);
  if (std::fabs(yaw_by) < 1e-4f && std::fabs(pitch_by) < 1e-4f) return;
  engine::Input& in = world_->system<engine::Input>();
  // The first move starts from the real pointer position, since starting elsewhere would read as a
  // sudden jump. After that the pilot keeps its own running position.
  if (!mouse_placed_) {
    mouse_ = in.mouse().position;
    mouse_placed_ = true;
  }
  const engine::Vec2 k = r.mouse_degrees_per_pixel_xy();
  // Zero sensitivity on either axis would divide by zero below.
  if (k.x == 0 || k.y == 0) return;
  // Degrees become pixels: 10 degrees at 0.1 degrees per pixel is a move of 100.
  mouse_ = mouse_ + engine::Vec2{yaw_by / k.x, pitch_by / k.y};
  in.inject_pointer_position(mouse_);
}

RigPilot::Step RigPilot::walk_to(engine::Vec3 goal, float within, std::string& why) {
  FirstPersonController* r = live_rig(why);
  if (!r) {
    release();
    return Step::Failed;
  }
  const engine::Vec3 feet = r->transform().position();
  if (flat_distance(feet, goal) <= within) {
    release();
    return Step::Arrived;
  }
  auto mesh = engine::NavSystem::of(*world_).mesh_near(feet);
  if (!mesh) {
    release();
    why = "there is no navigation mesh to walk on";
    return Step::Failed;
  }
  // The query belongs to one mesh, so it is kept between calls and rebuilt only when the nearest
  // mesh is a different one.
  if (mesh != mesh_) {
    mesh_ = mesh;
    query_ = std::make_unique<engine::nav::PathQuery>(*mesh_);
  }
  const engine::nav::PathStatus status = query_->find_path(feet, goal, corners_);
  if (status == engine::nav::PathStatus::Failed || corners_.empty()) {
    release();
    why = "the player stands off the navigation mesh";
    return Step::Failed;
  }
  // A path can end short of the goal. If its last corner is 3 away and within is 1, the walk fails
  // at once instead of stopping at the edge.
  if (const float gap = flat_distance(corners_.back(), goal); gap > within) {
    release();
    why = "it cannot be reached: the nearest walkable point is " + units(gap) + " units away";
    return Step::Failed;
  }
  // Head for the first corner that is not where the rig already stands.
  engine::Vec3 next = corners_.back();
  // Corner 0 is the start of the path. Corners within 0.15 are passed over, because the heading to
  // a point that close swings wildly.
  for (std::size_t i = 1; i < corners_.size(); ++i)
    if (flat_distance(corners_[i], feet) > 0.15f) {
      next = corners_[i];
      break;
    }
  // All corners are underfoot but the goal is not yet within reach, so it heads straight for the
  // goal.
  if (flat_distance(next, feet) <= 0.15f) next = goal;
  // Wrapping picks the short way round: heading 10 with yaw 350 gives -340, which becomes 20.
  const float off = engine::wrap_degrees(heading(next.x - feet.x, next.z - feet.z) - r->yaw);
  turn(*r, off, -r->pitch);
  // Walks only when roughly facing the corner; otherwise it stands and turns, so it does not stray
  // off the path.
  hold_walk(std::fabs(off) < walk_heading_tolerance);
  return Step::Going;
}

RigPilot::Step RigPilot::look_at(engine::Vec3 point, std::string& why) {
  hold_walk(false);
  FirstPersonController* r = live_rig(why);
  if (!r) return Step::Failed;
  const engine::Vec3 eye = r->eye_position();
  const engine::Vec3 to = point - eye;
  const float length = to.length();
  if (length < 1e-3f) {
    why = "the view is inside it";
    return Step::Failed;
  }
  const engine::Vec3 dir = to / length;
  // Rounding can push the dot product just past 1, where acos gives NaN.
  const float cos_off = std::clamp(engine::dot(r->view_direction(), dir), -1.0f, 1.0f);
  if (std::acos(cos_off) * engine::kRadToDeg <= 0.5f) return Step::Arrived;
  // Negative pitch looks up.
  const float want_pitch = -std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * engine::kRadToDeg;
  // The slack of 0.25 is less than the 0.5 degrees accepted above, so a view stopped at its limit
  // can still arrive.
  if (want_pitch < r->min_pitch - 0.25f || want_pitch > r->max_pitch + 0.25f) {
    why = "it lies beyond the view's pitch limits";
    return Step::Failed;
  }
  // Straight up or down has no heading, so the yaw is left as it is.
  const float yaw_off = std::fabs(dir.x) + std::fabs(dir.z) < 1e-5f
                            ? 0
                            : engine::wrap_degrees(heading(dir.x, dir.z) - r->yaw);
  turn(*r, yaw_off, want_pitch - r->pitch);
  return Step::Going;
}

// Gives the middle of one box around all enabled renderers, not the mean of their centres: spans 0
// to 2 and 4 to 10 give 5, not 4.
engine::Vec3 bounds_centre(const engine::GameObject& object) {
  bool any = false;
  engine::Vec3 lo, hi;
  auto grow = [&](engine::Vec3 a, engine::Vec3 b) {
    // The first box is taken whole, so the starting values of lo and hi do not stretch the result.
    if (!any) {
      lo = a;
      hi = b;
      any = true;
      return;
    }
    lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
  };
  for (const engine::MeshRenderer* m : object.get_components_in_children<engine::MeshRenderer>())
    if (m->is_active_and_enabled()) {
      engine::Bounds b = m->bounds();
      grow(b.min, b.max);
    }
  // Colliders count only when no enabled renderer was found; with neither, the object's position
  // is the answer.
  if (!any)
    for (const engine::Collider* c : object.get_components_in_children<engine::Collider>())
      if (c->is_active_and_enabled()) {
        auto b = c->bounds();
        grow(b.min, b.max);
      }
  return any ? (lo + hi) * 0.5f : object.transform().position();
}

}  // namespace kit
