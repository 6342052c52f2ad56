/*
 * Fills the failed panel's two button images in turn, 0.2 s and then 0.25 s (0.45 s together), and
 * requests an interstitial once the last one is done.
 */
#include "game/gameplay_ui/level_failed_handler.h"

#include "game/gameplay_ui/result_buttons.h"

namespace game {

void levelFailedHandler::AppearBtns() {
  fill_in_turn(*this, {{&*MainMenuBtn, 0.2f}, {&*RestartBtn, 0.25f}},
               [] { request_interstitial(); });
}

void levelFailedHandler::describe(engine::TypeBuilder<levelFailedHandler>& t) {
  t.field("MainMenuBtn", &levelFailedHandler::MainMenuBtn)
      .required()
      .field("RestartBtn", &levelFailedHandler::RestartBtn)
      .required()
      .method("AppearBtns", &levelFailedHandler::AppearBtns);
}

}  // namespace game
