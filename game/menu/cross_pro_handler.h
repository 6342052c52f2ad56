// The cross-promotion block: hidden when its scene starts, revealed part by part four and a
// half seconds of real time later, and left showing.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"

namespace game {

class CrossProHandler : public engine::Behaviour {
 public:
  static constexpr double kRevealDelay = 4.5;

  engine::Ref<engine::GameObject> IconImage;
  engine::Ref<engine::GameObject> PlayButton;
  engine::Ref<engine::GameObject> ADBtn;
  engine::Ref<engine::GameObject> Text;

  void start() override;

  static void describe(engine::TypeBuilder<CrossProHandler>& t);

 private:
  engine::Sequence reveal();
};

}  // namespace game
