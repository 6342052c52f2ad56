/*
 * Looks up the game manager, the orchestrator and the clip table at each call and caches none of
 * them, so a changed level number takes effect at once.
 */
#include "game/interaction/interaction_support.h"

#include "engine/physics/collider.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/sound_manager.h"

namespace game::interaction {

int selected_level() { return GameManager::Instance ? GameManager::Instance->SelectedLevel : 0; }

const LevelSetting* current_level() {
  if (!GamePlayHandler::SharedInstance) return nullptr;
  const auto& levels = GamePlayHandler::SharedInstance->GameLevel;
  // Level 1 maps to index 0; with no game manager the number is 0, giving -1, which the range
  // check turns into null.
  int index = selected_level() - 1;
  if (index < 0 || index >= static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<std::size_t>(index)];
}

const std::vector<engine::Ref<engine::GameObject>>& items_to_steal() {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<engine::Ref<engine::GameObject>> none;
  const LevelSetting* level = current_level();
  return level ? level->itemsToSteal : none;
}

bool is_player(const engine::Collider& collider) {
  return collider.game_object().compare_tag("Player");
}

void start_end_cam() {
  GamePlayHandler& handler = *GamePlayHandler::SharedInstance;
  handler.start_sequence(handler.StartEndCam());
}

void play_effect(AudioClipsSource::Clip AudioClipsSource::*clip) {
  Singleton<SoundManager>::Instance()->PlayEffect((*AudioClipsSource::Instance).*clip);
}

}  // namespace game::interaction
