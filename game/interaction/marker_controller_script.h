// The marker zone: the player's first entry sets the latch and, on level 3, starts the level's
// closing camera. Later entries do nothing; the latch starts cleared with each scene load.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class MarkerControllerScript : public engine::Behaviour {
 public:
  bool check = false;

  void on_trigger_enter(engine::Collider& other) override;

  static void describe(engine::TypeBuilder<MarkerControllerScript>& t);
};

}  // namespace game
