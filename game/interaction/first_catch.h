// The catching zone of level 3: the player walking in runs the level's closing camera, on every
// entry.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class FirstCatch : public engine::Behaviour {
 public:
  void on_trigger_enter(engine::Collider& other) override;

  static void describe(engine::TypeBuilder<FirstCatch>&) {}
};

}  // namespace game
