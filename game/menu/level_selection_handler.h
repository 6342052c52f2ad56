// Level selection: unlocks one level button per completed level (up to ten buttons), stores the
// chosen level in the game manager and goes on to the loading scene, or back to the main menu.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "game/core/game_data.h"

namespace game {

class LevelSelectionHandler : public engine::Behaviour {
 public:
  // Completed levels count up to this; from one less on, every lockable level is open.
  static constexpr std::int32_t kMaxUnlocked = 10;

  // Lock overlays: entry i covers the button of level i + 2 (LevelObjs[i + 1]).
  std::vector<engine::Ref<engine::GameObject>> LockObjs;
  // The level buttons in level order: entry i is level i + 1.
  std::vector<engine::Ref<engine::GameObject>> LevelObjs;
  engine::Ref<GameData> GData;
  // Completed levels as taken into account, at most kMaxUnlocked.
  std::int32_t LvlUnlocked = 0;

  // Unlocks from the record and takes the big banner away. Overlays and buttons beyond the
  // scene's arrays (every level done) are simply not there to unlock.
  void start() override;
  // The device's back key (Escape) is the back button here.
  void update() override;

  void LevelButtonPressed(std::int32_t val);
  void NextButtonClick();
  void BackButtonClick();
  // Makes the buttons of levels 2 to LvlUnlocked interactable; overlays stay as they are.
  void UnlockLevels();

  static void describe(engine::TypeBuilder<LevelSelectionHandler>& t);

 private:
  void unlock_button(std::size_t index);
};

}  // namespace game
