// Lets one animator state play out: while the animator is in `state`, the listed triggers are
// cleared as they arrive, so a script that sets "run" on every frame of a chase does not cut
// the clown's attack short. It must come after the scripts that set those triggers on the same
// object (components update in the order they were added), so that it clears them before the
// animator steps.
#pragma once

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"

namespace game {

class TriggerHold : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> animator;  // this object's when not set
  std::string state;
  std::vector<std::string> triggers;

  void start() override;
  void update() override;

  static void describe(engine::TypeBuilder<TriggerHold>& t);
};

}  // namespace game
