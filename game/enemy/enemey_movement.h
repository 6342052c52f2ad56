// The waypoint patroller: a simpler enemy on a path-finding agent that walks its waypoint loop
// while its target is far, runs at the target inside its look radius, and in the end always
// closes in on the target. Its death is asked for from outside by clearing `isalive` and
// setting `isDead`; it never ends the level itself.
#pragma once

#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/nav/nav_mesh_agent.h"

namespace game {

class EnemeyMovement : public engine::Behaviour {
 public:
  static constexpr float kPatrolSpeed = 2;
  static constexpr float kRunSpeed = 3;
  static constexpr float kCaptureDistance = 3;
  static constexpr float kWaypointReached = 1;
  static constexpr float kTurnRate = 5;

  static engine::Ref<EnemeyMovement> instance;

  float LookRadius = 10;
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::GameObject> target;
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::AudioSource> audio;
  engine::Ref<engine::AudioClip> DeadSound;
  std::vector<engine::Ref<engine::GameObject>> waypoints;
  int currentWaypoint = 0;
  bool isalive = true;
  bool isDead = false;
  bool PlayerCapture = false;

  void start() override;
  void update() override;

  void Run();
  void FaceWayPoint();
  void FaceTarget();

  // Scene events cannot write fields, so the death is asked for through these two.
  void set_isalive(bool alive) { isalive = alive; }
  void set_isDead(bool dead) { isDead = dead; }

  static void describe(engine::TypeBuilder<EnemeyMovement>& t);

 private:
  void capture_if_close(float d);
  void face(engine::Vec3 goal);
};

}  // namespace game
