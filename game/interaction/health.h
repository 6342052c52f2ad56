// On the player: fails the level while the hit points that the controller kit keeps for the
// player on the same object are at or below zero. It asks every frame; the orchestrator starts
// the failed sequence only once.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class Health : public engine::Behaviour {
 public:
  void update() override;

  static void describe(engine::TypeBuilder<Health>&) {}
};

}  // namespace game
