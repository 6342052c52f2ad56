/*
 * Turns the completed-level count into unlocked buttons when the scene starts, then handles
 * leaving it. Button presses and the back key end in a scene change through the game manager,
 * which must exist, as must the monetization manager for the banner and the interstitial.
 */
#include "game/menu/level_selection_handler.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "game/ads/monetization_manager.h"
#include "game/core/game_manager.h"
#include "game/menu/menu_support.h"

namespace game {

// An index past the array is ignored, but a button object lacking its Button component throws with
// its path.
void LevelSelectionHandler::unlock_button(std::size_t index) {
  if (index >= LevelObjs.size()) return;
  engine::GameObject& level = *LevelObjs[index];
  auto* button = level.get_component<engine::Button>();
  if (!button) throw engine::MissingReference("level button '" + level.path() + "' has no Button");
  button->interactable = true;
}

void LevelSelectionHandler::update() {
  engine::Input* input = game_object().world().find_system<engine::Input>();
  if (!input || !input->key_pressed("Escape")) return;
  // Used up here: the main menu's exit confirmation must not take the same press as well.
  input->claim_key("Escape");
  BackButtonClick();
}

void LevelSelectionHandler::start() {
  const std::int32_t completed = GData->LevelCompleted;
  std::int32_t count = 0;
  // Level 1 needs no unlocking, so ten levels have nine locks: 10 or 25 completed give LvlUnlocked
  // 10 but a count of 9. A negative record is kept as it is and the loop below does not run.
  if (completed < kMaxUnlocked) {
    LvlUnlocked = completed;
    count = completed;
  } else {
    LvlUnlocked = kMaxUnlocked;
    count = kMaxUnlocked - 1;
  }
  // With 3 completed, overlays 0 to 2 go and buttons 1 to 3 open, which are levels 2 to 4.
  for (std::int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (at < LockObjs.size()) LockObjs[at]->set_active(false);
    unlock_button(at + 1);
  }
  MonetizationManager::instance->HideBigBanner();
}

void LevelSelectionHandler::LevelButtonPressed(std::int32_t val) {
  // Stored before the scene change so that the loading scene finds the new choice.
  GameManager::Instance->SelectedLevel = val;
  NextButtonClick();
  MonetizationManager::instance->ShowInterstitialMediation();
}

void LevelSelectionHandler::NextButtonClick() {
  GameManager::Instance->ChangeScene("Loading");
  play_click();
}

void LevelSelectionHandler::BackButtonClick() {
  GameManager::Instance->ChangeScene("MainMenu");
  play_click();
}

void LevelSelectionHandler::UnlockLevels() {
  // Stops one button earlier than start does: LvlUnlocked 4 opens indices 1 to 3.
  for (std::int32_t i = 1; i < LvlUnlocked; ++i) unlock_button(static_cast<std::size_t>(i));
}

void LevelSelectionHandler::describe(engine::TypeBuilder<LevelSelectionHandler>& t) {
  using H = LevelSelectionHandler;
  t.field("LockObjs", &H::LockObjs)
      .field("LevelObjs", &H::LevelObjs)
      .field("GData", &H::GData)
      .required()
      .field("LvlUnlocked", &H::LvlUnlocked)
      .method("LevelButtonPressed", &H::LevelButtonPressed)
      .method("NextButtonClick", &H::NextButtonClick)
      .method("BackButtonClick", &H::BackButtonClick)
      .method("UnlockLevels", &H::UnlockLevels);
}

}  // namespace game
