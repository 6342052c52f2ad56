// On each item that can be taken by walking up to it: notes whether the player stands in the
// item's trigger volume, acting once on entering and once on leaving.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class GrabThingsScript : public engine::Behaviour {
 public:
  bool GrabMe = false;

  void on_trigger_stay(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  static void describe(engine::TypeBuilder<GrabThingsScript>& t);

 private:
  bool check = false;
};

}  // namespace game
