#include "game/houses/house_script.h"

#include "engine/core/game_object.h"
#include "game/core/game_manager.h"

namespace game {

void HouseScript::awake() {
  // Without a game manager (a scene opened on its own) every house stays, as authored.
  GameManager* manager = GameManager::Instance.get();
  if (manager && manager->SelectedLevel != Level) game_object().set_active(false);
}

void HouseScript::describe(engine::TypeBuilder<HouseScript>& t) {
  t.field("Level", &HouseScript::Level);
}

}  // namespace game
