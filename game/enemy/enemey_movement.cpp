/*
 * Steers a patroller by writing its agent's speed and destination and its animator's triggers each
 * frame, using parts that start must fetch first. Update returns early for death, then for an
 * empty route, then for no target. Otherwise a patrol or chase step runs and a closing step
 * overrides the destination and speed, so what lasts of a patrol step is the turn, the waypoint
 * index and the extra trigger.
 */
#include "game/enemy/enemey_movement.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace game {

engine::Ref<EnemeyMovement> EnemeyMovement::instance;

void EnemeyMovement::describe(engine::TypeBuilder<EnemeyMovement>& t) {
  t.field("LookRadius", &EnemeyMovement::LookRadius)
      .field("target", &EnemeyMovement::target)
      .field("DeadSound", &EnemeyMovement::DeadSound)
      .field("waypoints", &EnemeyMovement::waypoints)
      .field("currentWaypoint", &EnemeyMovement::currentWaypoint)
      .field("isalive", &EnemeyMovement::isalive)
      .field("isDead", &EnemeyMovement::isDead)
      .field("PlayerCapture", &EnemeyMovement::PlayerCapture)
      .method("Run", &EnemeyMovement::Run)
      .method("FaceWayPoint", &EnemeyMovement::FaceWayPoint)
      .method("FaceTarget", &EnemeyMovement::FaceTarget)
      .method("set_isalive", &EnemeyMovement::set_isalive)
      .method("set_isDead", &EnemeyMovement::set_isDead);
}

void EnemeyMovement::start() {
  if (!instance) instance = *this;
  agent = get_component<engine::NavMeshAgent>();
  anim = get_component<engine::Animator>();
  audio = get_component<engine::AudioSource>();
}

void EnemeyMovement::update() {
  if (!isalive) {
    // A one-shot request: clearing it below makes the trigger and sound fire once, while later
    // frames just return.
    if (isDead) {
      anim->set_trigger("Die");
      if (DeadSound) audio->play_one_shot(*DeadSound);
      agent->speed = 0;
      isDead = false;
    }
    return;
  }
  if (waypoints.empty()) {
    engine::log::info("WaYpoint Zero");
    return;
  }
  if (!target) {
    engine::log::info("Tarfet Null");
    anim->set_trigger("Idle");
    agent->speed = 0;
    return;
  }

  const engine::Vec3 goal = target->transform().position();
  const float d = engine::distance(goal, transform().position());

  // A target at exactly LookRadius is chased, not patrolled past. Nothing here clears
  // PlayerCapture, so a capture ends patrolling.
  if (d > LookRadius && !PlayerCapture) {
    agent->speed = kPatrolSpeed;
    anim->set_trigger("Walk");
    const engine::Vec3 waypoint = waypoints[currentWaypoint]->transform().position();
    agent->set_destination(waypoint);
    FaceWayPoint();
    if (engine::distance(transform().position(), waypoint) < kWaypointReached) {
      ++currentWaypoint;
      // With three waypoints the index goes 0, 1, 2 and back to 0, so it stays valid for the next
      // lookup.
      if (currentWaypoint >= static_cast<int>(waypoints.size())) currentWaypoint = 0;
    }
  }
  if (d <= LookRadius) {
    Run();
    agent->set_destination(goal);
    capture_if_close(d);
  }
  // Whatever the branches above did, the patroller ends each frame heading for its target.
  agent->set_destination(goal);
  anim->set_trigger("Run");
  agent->speed = kRunSpeed;
  capture_if_close(d);
}

void EnemeyMovement::capture_if_close(float d) {
  // The flag makes the second call in the same frame do nothing, so the turn to the target happens
  // once.
  if (d <= kCaptureDistance && !PlayerCapture) {
    PlayerCapture = true;
    FaceTarget();
  }
}

void EnemeyMovement::Run() {
  anim->set_trigger("Run");
  agent->speed = kRunSpeed;
}

void EnemeyMovement::FaceWayPoint() { face(waypoints[currentWaypoint]->transform().position()); }

void EnemeyMovement::FaceTarget() { face(target->transform().position()); }

void EnemeyMovement::face(engine::Vec3 goal) {
  engine::Transform& self = transform();
  const engine::Vec3 direction = (goal - self.position()).normalized();
  const engine::Vec3 level{direction.x, 0, direction.z};
  // Straight above or below gives no heading: keep the one it has rather than snap to +Z.
  if (level.length_squared() < 1e-12f) return;
  const engine::Quat look = engine::Quat::look_rotation(level);
  // A frame of 0.02 s turns a tenth of the remaining way. Frames over 0.2 s are capped at the full
  // turn, so it cannot overshoot.
  const float t = std::clamp(engine::time().delta_time * kTurnRate, 0.0f, 1.0f);
  self.set_rotation(engine::slerp(self.rotation(), look, t));
}

}  // namespace game
