// Turns the scene's sky slowly with game time: half a degree per second, standing still while
// the game is paused.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class SkyRotation : public engine::Behaviour {
 public:
  // Degrees per second of game time; fixed, not set from scene data.
  float rotationSpeed = 0.5f;

  void update() override;

  static void describe(engine::TypeBuilder<SkyRotation>&) {}
};

}  // namespace game
