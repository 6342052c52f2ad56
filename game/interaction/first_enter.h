// The first room's zone: each time the player walks in, level 1 shows its next objective and
// level 6 runs its closing camera. There is no latch.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class FirstEnter : public engine::Behaviour {
 public:
  void on_trigger_enter(engine::Collider& other) override;

  static void describe(engine::TypeBuilder<FirstEnter>&) {}
};

}  // namespace game
