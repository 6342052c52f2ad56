// A baby that drinks when a scene event asks it to.
#pragma once

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"

namespace game {

class BabyController : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> anim;

  void start() override;

  void OnDrink();

  static void describe(engine::TypeBuilder<BabyController>& t);
};

}  // namespace game
