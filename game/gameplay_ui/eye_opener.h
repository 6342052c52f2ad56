// An eye-opening effect: the object pulses up and back, then opens wide by scaling far past the
// screen and switches itself off. It runs once, before its first frame, on real time, so it
// takes ten seconds also while the game is paused.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class eyeOpener : public engine::Behaviour {
 public:
  void start() override;

  static void describe(engine::TypeBuilder<eyeOpener>& t);
};

}  // namespace game
