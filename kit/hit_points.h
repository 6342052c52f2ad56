// Hit points of a character (the player or an NPC): current and maximum, damage with the
// object that dealt it, and one death when they first reach zero. Damage and death are
// events, so scene data can bind reactions (a death counter, a hurt sound) by method name.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace kit {

class HitPoints : public engine::Behaviour {
 public:
  float max_hit_points = 100;
  // Current hit points; scene data may start a character below its maximum.
  float hit_points = 100;
  // Raised after every hit that took hit points away (also the fatal one).
  engine::Event on_damaged;
  // Raised once, after the hit that brought the hit points to zero or below.
  engine::Event on_died;

  static void describe(engine::TypeBuilder<HitPoints>& t);

  // Takes `amount` hit points (non-positive amounts do nothing). The death fires on the first
  // hit that leaves zero or less; hits after that still lower the value but raise only
  // on_damaged. Returns whether this hit killed.
  bool take_damage(float amount, engine::GameObject* source = nullptr);
  // Scene-data form of take_damage (no source).
  void TakeDamage(float amount) { take_damage(amount); }
  // Adds hit points up to the maximum; a dead character stays dead.
  void heal(float amount);
  // Back to the maximum and alive, for a restart of the same scene.
  void revive();

  bool is_dead() const { return dead_; }
  float fraction() const { return max_hit_points > 0 ? hit_points / max_hit_points : 0; }
  // Who dealt the last damage (empty when none or destroyed).
  engine::Ref<engine::GameObject> last_damage_source() const { return last_source_; }
  float last_damage() const { return last_damage_; }

 private:
  bool dead_ = false;
  float last_damage_ = 0;
  engine::Ref<engine::GameObject> last_source_;
};

}  // namespace kit
