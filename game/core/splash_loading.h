// The splash scene's one component: fills the loading bar over five seconds, then opens the
// main menu after five seconds of real time.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"

namespace game {

class SplashLoading : public engine::Behaviour {
 public:
  static constexpr float kSplashSeconds = 5.0f;

  // The object whose image is filled.
  engine::Ref<engine::GameObject> LoadingBar;

  void start() override;

  static void describe(engine::TypeBuilder<SplashLoading>& t);

 private:
  engine::Sequence OpenMainMenu();
};

}  // namespace game
