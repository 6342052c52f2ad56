// The statics of the gameplay scene that outlive a world: the game manager, the level
// orchestrator, the gameplay UI controller, the clip table and the sound manager. Fixtures that
// open a gameplay scene forget them before and after each test, so no test sees the last one's.
#pragma once

#include "game/core/audio_clips_source.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/gameplay_ui/ui_manager.h"

namespace game::gameplay_test {

inline void forget_gameplay_statics() {
  GameManager::Instance = nullptr;
  GamePlayHandler::SharedInstance = nullptr;
  UIManager::Instance = nullptr;
  AudioClipsSource::Instance = nullptr;
  Singleton<SoundManager>::reset_for_tests();
}

}  // namespace game::gameplay_test
