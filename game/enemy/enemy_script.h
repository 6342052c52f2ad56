// The chasing enemy, the clown: walks the loop of "Way"-tagged waypoints, runs at the player
// inside 20 units with a re-aim at a fixed interval, and inside 3 units catches the player: the
// player and the HUD are hidden, the game slows to half speed, the death camera takes over and
// the level-failed panel follows 4.2 s of real time later. Body contact also fails the level;
// three scene-bound operations end the enemy and lead to the level-complete panel.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"

namespace game {

enum class EnemyStates : std::int32_t { Patrolling = 0, Chasing = 1, Catch = 2, Idle = 3 };

class EnemyScript : public engine::Behaviour {
 public:
  static constexpr float kChaseRadius = 20;
  static constexpr float kCatchDistance = 3;
  static constexpr float kWaypointReached = 0.6f;
  static constexpr float kPatrolSpeed = 3.1f;
  static constexpr float kChaseSpeed = 4.2f;
  static constexpr float kFirstReaim = 0.3f;
  static constexpr float kCaughtTimeScale = 0.5f;
  static constexpr float kCatchToFailed = 4.2f;         // real time
  static constexpr float kContactToFailed = 2;          // scaled time
  static constexpr float kDeactivateToComplete = 1.5f;  // real time
  static constexpr float kClownDieToComplete = 2;       // scaled time

  static engine::Ref<EnemyScript> Instance;

  engine::Ref<engine::NavMeshAgent> agent;
  float decisionDelay = 1;
  engine::Ref<engine::Transform> objectToChase;
  std::vector<engine::Ref<engine::GameObject>> waypoints;
  bool PlayerCaptured = false;
  bool EnemyAlive = true;
  int currentWaypoint = 0;
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::GameObject> DeadCamera;
  bool soundCheck = true;
  bool ndCheck = true;
  bool UpdateCheck = false;
  EnemyStates currentState = EnemyStates::Patrolling;

  void awake() override;
  void start() override;
  void update() override;
  void on_collision_enter(engine::Collision& collision) override;

  void SetDestination();
  void DeadPlayer();
  void DeactivateAll();
  void ClownDie();
  void Attack();

  static void describe(engine::TypeBuilder<EnemyScript>& t);

 private:
  void patrol();
  void chase();
  void catch_player();
  // Lets the siren play at the next switch into chasing once it has played in this chase.
  void rearm_siren();

  engine::Sequence EndCamAnim();
  engine::Sequence Dead();
  engine::Sequence WaitToEnd();
  engine::Sequence clowndie();

  engine::Ref<engine::Rigidbody> body_;
};

}  // namespace game
