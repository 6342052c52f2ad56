/*
 * Fills the three button images one after another through fill_in_turn, over 0.2, 0.25 and 0.3 s
 * (0.75 s together), then logs and requests an interstitial; the dereferences rely on the fields
 * that describe() marks as required.
 */
#include "game/gameplay_ui/level_complete_handler.h"

#include "engine/core/log.h"
#include "game/gameplay_ui/result_buttons.h"

namespace game {

void LevelCompleteHandler::AppearBtns() {
  fill_in_turn(*this, {{&*MainMenuBtn, 0.2f}, {&*RestartBtn, 0.25f}, {&*NextLevelBtn, 0.3f}}, [] {
    engine::log::info("Buttons Appeared ");
    request_interstitial();
  });
}

void LevelCompleteHandler::describe(engine::TypeBuilder<LevelCompleteHandler>& t) {
  t.field("MainMenuBtn", &LevelCompleteHandler::MainMenuBtn)
      .required()
      .field("RestartBtn", &LevelCompleteHandler::RestartBtn)
      .required()
      .field("NextLevelBtn", &LevelCompleteHandler::NextLevelBtn)
      .required()
      .method("AppearBtns", &LevelCompleteHandler::AppearBtns);
}

}  // namespace game
