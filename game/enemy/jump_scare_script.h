// The jump scare of a catch: when its object (the death camera over the clown) is switched on,
// the clip table's JumpScars plays once through the sound manager, so the player's sound
// switches apply to it as to every other effect.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class JumpScareScript : public engine::Behaviour {
 public:
  void on_enable() override;

  static void describe(engine::TypeBuilder<JumpScareScript>& t);
};

}  // namespace game
