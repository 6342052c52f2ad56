// A trigger volume that raises a scene-bound event when a collider with the chosen tag enters.
// Houses use it for set pieces whose effect is an operation bound in data: a pick-up taken by
// walking into it, a trap that ends the clown, an alarm that calls a method of another object.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace game {

class ZoneEventScript : public engine::Behaviour {
 public:
  // Tag of the colliders (or of an object above them) that set the zone off ("Player" unless the
  // data says otherwise).
  std::string TriggerTag = "Player";
  // When set, the zone goes off on the first matching entry only.
  bool Once = true;
  // Raised on each matching entry (on the first only, with Once).
  engine::Event OnEnter;

  bool fired() const { return fired_; }

  void on_trigger_enter(engine::Collider& other) override;

  static void describe(engine::TypeBuilder<ZoneEventScript>& t);

 private:
  bool fired_ = false;
};

}  // namespace game
