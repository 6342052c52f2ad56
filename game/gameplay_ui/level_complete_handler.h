// The level-complete panel's buttons: their images fill one after another on scaled time once
// the card has slid in; the last step requests an interstitial.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"

namespace game {

class LevelCompleteHandler : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> MainMenuBtn;
  engine::Ref<engine::GameObject> RestartBtn;
  engine::Ref<engine::GameObject> NextLevelBtn;

  void AppearBtns();

  static void describe(engine::TypeBuilder<LevelCompleteHandler>& t);
};

}  // namespace game
