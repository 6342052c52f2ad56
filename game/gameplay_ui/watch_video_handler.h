// The rewarded-continue offer's buttons: the watch-video button at once, the no-thanks button
// 2 s of real time later (both while the game is stopped); declining closes the offer and shows
// the level-failed panel.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"

namespace game {

class WatchVideoHandler : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> WatchVideoBtn;
  engine::Ref<engine::GameObject> NoThanksBtn;
  // The offer panel; its first child is the card.
  engine::Ref<engine::GameObject> WatchVideoPannel;

  void RewardVideoOpener();
  void NoThanksBtnClicked();
  // Ends a pending button sequence (the offer was answered by a watched video).
  void close_offer();

  static void describe(engine::TypeBuilder<WatchVideoHandler>& t);

 private:
  engine::Sequence bring_in_buttons();
};

}  // namespace game
