// An NPC that patrols a waypoint group on its nav agent, notices the player by sight (a view
// cone, a line-of-sight ray, shorter in the dark) and by sound (running, shots; crouching is
// quiet), chases, hits in melee range, gives up after a while and walks back to its route.
// It has hit points of its own; at death it sets its animator's death trigger, switches its
// colliders off, stops its agent and raises on_death once.
//
// Object layout: this component with a NavMeshAgent and a HitPoints on the same object,
// optionally an Animator on it or below, colliders on it or below.
#pragma once

#include <string>

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/nav/nav_mesh_agent.h"
#include "kit/hit_points.h"
#include "kit/waypoint_group.h"

namespace kit {

class FirstPersonController;

enum class NpcState { Idle, Patrol, Chase, Attack, Search, Return, Dead };

class NpcBehaviour : public engine::Behaviour {
 public:
  // The patrol route (set_route also restarts it from its first point).
  engine::Ref<WaypointGroup> waypoints;
  // Whom it hunts: empty: the first enabled FirstPersonController.
  engine::Ref<engine::GameObject> target;

  float patrol_speed = 1.6f;
  float chase_speed = 3.6f;
  float waypoint_tolerance = 0.4f;

  // Sight: a cone of sight_angle degrees (full width) about the forward axis, up to
  // sight_range in full light; in darkness the range falls to dark_sight_factor of it.
  float sight_range = 14;
  float sight_angle = 110;
  float dark_sight_factor = 0.35f;
  float eye_height = 1.6f;
  // Noises within their radius times this are heard.
  float hearing = 1;

  float attack_range = 1.6f;
  float attack_damage = 20;
  float attack_interval = 1.2f;
  // Seconds without seeing or hearing the player before it gives up the chase.
  float lose_time = 4;
  // Seconds it stands looking around where it lost the player before it walks back.
  float search_time = 2;

  engine::Ref<engine::Animator> animator;  // empty: the first Animator on this object or below
  std::string speed_parameter = "Speed";   // float set each frame (empty: none)
  std::string attack_trigger = "Attack";
  std::string death_trigger = "Die";

  // Raised when it first notices the player, and once at its death.
  engine::Event on_noticed;
  engine::Event on_death;

  // ---- state (runtime; shown in dumps) ----
  NpcState state = NpcState::Idle;
  int waypoint_index = 0;
  bool sees_target = false;
  bool hears_target = false;
  engine::Vec3 last_known_position;
  float time_since_noticed = 0;

  static void describe(engine::TypeBuilder<NpcBehaviour>& t);

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void update() override;

  // Takes `group` as its route and walks it from its first point.
  void set_route(engine::Ref<WaypointGroup> group);
  // Goes straight to the chase (it was hurt, an alarm rang).
  void alert(engine::Vec3 where);

  bool is_dead() const { return state == NpcState::Dead; }
  engine::NavMeshAgent* agent() const { return agent_.get(); }
  HitPoints* hit_points() const { return hit_points_.get(); }
  // The sight range right now, after the light at the target.
  float effective_sight_range(engine::Vec3 at) const;
  // Whether it can see / hear the target this frame (also used by the state machine).
  bool can_see(const engine::GameObject& target) const;
  bool can_hear(const engine::GameObject& target) const;

 private:
  engine::GameObject* current_target() const;
  void patrol(float dt);
  void chase(engine::GameObject& target, float dt);
  void go_to_point();
  void die();
  void on_hurt();
  engine::Animator* anim() const;

  engine::Ref<engine::NavMeshAgent> agent_;
  engine::Ref<HitPoints> hit_points_;
  int direction_ = 1;
  float wait_left_ = 0;
  float attack_timer_ = 0;
  float search_left_ = 0;
  bool died_ = false;
  engine::Event::ListenerId died_listener_ = 0, hurt_listener_ = 0;
};

// The light at a world point, 0 (dark) to 1 (full): the scene's ambient light plus every
// enabled light that reaches the point, fading towards the edge of its range. A light that
// casts shadows counts only where nothing that throws them stands between it and the point.
float light_level(engine::World& world, engine::Vec3 point);

}  // namespace kit
