// The pause panel's button choreography: the three buttons grow one after another once the
// panel has opened, then an interstitial is requested and the game stops; closing shrinks them
// in the reverse order, then the card, and gives the HUD back.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween.h"

namespace game {

class PausePannelHandler : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Resume;
  engine::Ref<engine::GameObject> Restart;
  engine::Ref<engine::GameObject> MainMenu;

  void OnPausePannelOpen();
  // Also cancels an opening that has not finished, so the game never stops behind a closed
  // panel.
  void OnPausePannelClose();

  static void describe(engine::TypeBuilder<PausePannelHandler>& t);

 private:
  // The step of the opening or closing chain now running.
  engine::Tween step_;
};

}  // namespace game
