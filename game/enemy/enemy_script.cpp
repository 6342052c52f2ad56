/*
 * Runs the clown as a state machine on its distance to the player: update picks patrol, chase or
 * catch, and a repeating call re-aims the agent during a chase. Catching the player, touching the
 * player and the clown's end lead into sequences that wait before a result panel is shown. The
 * shared handler, sound and UI instances must exist by the time these paths run. Clearing
 * EnemyAlive stops the decisions in update.
 */
#include "game/enemy/enemy_script.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_play_handler.h"
#include "game/core/sound_manager.h"
#include "game/gameplay_ui/ui_manager.h"

namespace game {

engine::Ref<EnemyScript> EnemyScript::Instance;

void EnemyScript::describe(engine::TypeBuilder<EnemyScript>& t) {
  t.field("decisionDelay", &EnemyScript::decisionDelay)
      .field("objectToChase", &EnemyScript::objectToChase)
      .required()
      .field("PlayerCaptured", &EnemyScript::PlayerCaptured)
      .field("EnemyAlive", &EnemyScript::EnemyAlive)
      .field("currentWaypoint", &EnemyScript::currentWaypoint)
      .field("DeadCamera", &EnemyScript::DeadCamera)
      .required()
      .field("soundCheck", &EnemyScript::soundCheck)
      .field("ndCheck", &EnemyScript::ndCheck)
      .field("UpdateCheck", &EnemyScript::UpdateCheck)
      .field("currentState", &EnemyScript::currentState)
      .method("SetDestination", &EnemyScript::SetDestination)
      .method("DeadPlayer", &EnemyScript::DeadPlayer)
      .method("DeactivateAll", &EnemyScript::DeactivateAll)
      .method("ClownDie", &EnemyScript::ClownDie)
      .method("Attack", &EnemyScript::Attack);
}

void EnemyScript::awake() {
  // The first one awake keeps the slot; ChaseTension reads the clown's state through it.
  if (!Instance) Instance = *this;
}

void EnemyScript::start() {
  waypoints.clear();
  // The patrol order is the order in which the world returns the tagged objects.
  for (engine::GameObject* way : game_object().world().find_all_with_tag("Way"))
    waypoints.emplace_back(way);
  anim = get_component<engine::Animator>();
  body_ = get_component<engine::Rigidbody>();
  agent = get_component<engine::NavMeshAgent>();
  // The timer is started once and left running, since SetDestination ignores calls outside a
  // chase.
  invoke_repeating("SetDestination", kFirstReaim, decisionDelay);
  // Without waypoints there is nowhere to walk: the enemy stands idle from its first frame.
  if (currentState == EnemyStates::Patrolling && !waypoints.empty())
    agent->set_destination(waypoints.at(currentWaypoint)->transform().position());
}

void EnemyScript::update() {
  if (!EnemyAlive) return;
  engine::log::info("Enemy aLIVE");
  if (waypoints.empty()) {
    engine::log::info("Player Have no WayPoints");
    anim->set_trigger("idle");
    currentState = EnemyStates::Idle;
    return;
  }
  const float d = engine::distance(transform().position(), objectToChase->position());
  // Once PlayerCaptured is set, this test fails and the next one passes at any distance. Later
  // frames therefore go to chase, and the catch is not entered again.
  if (d > kChaseRadius && !PlayerCaptured)
    patrol();
  else if (d > kCatchDistance || PlayerCaptured)
    chase();
  else if (!UpdateCheck)
    catch_player();
}

void EnemyScript::rearm_siren() {
  // The two flags form a latch: soundCheck lets the siren play and ndCheck records that it has.
  // Patrolling or catching arms it for the next chase.
  if (ndCheck) {
    soundCheck = true;
    ndCheck = false;
  }
}

void EnemyScript::patrol() {
  agent->speed = kPatrolSpeed;
  anim->set_trigger("walk");
  currentState = EnemyStates::Patrolling;
  rearm_siren();
  if (engine::distance(transform().position(),
                       waypoints.at(currentWaypoint)->transform().position()) <= kWaypointReached) {
    engine::log::info("current WayPoint up");
    ++currentWaypoint;
    if (currentWaypoint >= static_cast<int>(waypoints.size())) currentWaypoint = 0;
  }
  // Set after the index may have moved, so the agent heads for the next post in the same frame.
  agent->set_destination(waypoints.at(currentWaypoint)->transform().position());
}

void EnemyScript::chase() {
  currentState = EnemyStates::Chasing;
  anim->set_trigger("run");
  agent->speed = kChaseSpeed;
  // Chase runs every frame while the player is in range, so this limits the siren to once per
  // arming.
  if (soundCheck) {
    soundCheck = false;
    ndCheck = true;
    SoundManager::Instance()->PlayEffect(AudioClipsSource::Instance->SirenHead);
  }
}

void EnemyScript::catch_player() {
  rearm_siren();
  engine::World& world = game_object().world();
  // Game time is slowed from here on, which is why EndCamAnim counts real time.
  world.set_time_scale(kCaughtTimeScale);
  GamePlayHandler& handler = *GamePlayHandler::SharedInstance;
  handler.vUi->set_active(false);
  handler.FPSPlayer->set_active(false);
  handler.VisibleBody->set_active(false);
  handler.WeaponBody->set_active(false);
  // Both flags are set before the next update, which would otherwise start a second catch and a
  // second sequence.
  UpdateCheck = true;
  PlayerCaptured = true;
  anim->set_trigger("attack");
  engine::log::info("Catched");
  currentState = EnemyStates::Catch;
  DeadCamera->set_active(true);
  start_sequence(EndCamAnim());
}

void EnemyScript::SetDestination() {
  // Patrol sets its own destination, so a re-aim outside a chase would pull the enemy off its
  // route.
  if (currentState == EnemyStates::Chasing) agent->set_destination(objectToChase->position());
}

void EnemyScript::on_collision_enter(engine::Collision& collision) {
  // Prefers the rigidbody's object, so a hit on a child collider is still checked against the tag
  // on the body.
  engine::GameObject& other =
      collision.rigidbody ? collision.rigidbody->game_object() : collision.game_object();
  if (!other.compare_tag("Player")) return;
  engine::log::info("pakra gaya");
  engine::Transform& player = *objectToChase;
  // Depends on child order: the player needs at least two children, the first to hide and the
  // second to show.
  player.child(0).game_object().set_active(false);
  player.child(1).game_object().set_active(true);
  start_sequence(Dead());
}

// It is this enemy that goes down. The state is left alone, so a re-aim may still set a
// destination, and the zero speed is what holds it in place.
void EnemyScript::DeadPlayer() {
  anim->set_trigger("dead");
  EnemyAlive = false;
  agent->speed = 0;
  GamePlayHandler& handler = *GamePlayHandler::SharedInstance;
  // Started on the handler, so the sequence belongs to that object and not to this enemy.
  handler.start_sequence(handler.StartEndCam());
  SoundManager::Instance()->PlayEffect(AudioClipsSource::Instance->PlayerDead);
}

void EnemyScript::DeactivateAll() {
  // Halts the enemy as DeadPlayer does, but without the animation or sound, and leads to the
  // completed panel.
  EnemyAlive = false;
  agent->speed = 0;
  start_sequence(WaitToEnd());
}

void EnemyScript::ClownDie() { start_sequence(clowndie()); }

void EnemyScript::Attack() { anim->set_trigger("attack"); }

engine::Sequence EnemyScript::EndCamAnim() {
  co_await engine::wait_realtime(kCatchToFailed);
  UIManager::Instance->OnLevelFailedPannelShow();
}

engine::Sequence EnemyScript::Dead() {
  // Counts game time, unlike the wait after a catch, so the world's time scale affects it.
  co_await engine::wait_seconds(kContactToFailed);
  UIManager::Instance->OnLevelFailedPannelShow();
}

engine::Sequence EnemyScript::WaitToEnd() {
  co_await engine::wait_realtime(kDeactivateToComplete);
  UIManager::Instance->OnLevelCompletePannelShow();
}

engine::Sequence EnemyScript::clowndie() {
  // Also in game time; the enemy's state is not changed by this sequence.
  co_await engine::wait_seconds(kClownDieToComplete);
  UIManager::Instance->OnLevelCompletePannelShow();
}

}  // namespace game
