// The exit confirmation: while the device's back key (Escape) is held the card bounces in over
// a dimmed background and then offers its buttons; yes quits, no takes it all away again.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class EixtManager : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> BackGround;
  engine::Ref<engine::GameObject> ExitPanel;
  engine::Ref<engine::GameObject> YesBtn;
  engine::Ref<engine::GameObject> NoBtn;

  // Checks the key being down, not a fresh press: holding it restarts the opening each frame.
  void update() override;

  void showExitPanel();
  void hideExitPanel();
  void ExitYesBtn();
  void ExitNoBtn();

  static void describe(engine::TypeBuilder<EixtManager>& t);
};

}  // namespace game
