/*
 * Makes the game core's types known to the registry, so that scene and asset data can create them
 * by name.
 */
#include "game/core/register_types.h"

#include "game/core/audio_clips_source.h"
#include "game/core/game_data.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/inventory_pannel_manager.h"
#include "game/core/level_setting.h"
#include "game/core/level_timer_script.h"
#include "game/core/loading_script_handler.h"
#include "game/core/objective_handler.h"
#include "game/core/sound_manager.h"
#include "game/core/splash_loading.h"

namespace game::core {

// The strings are what data files write as "type", so changing one breaks existing data even if
// the class keeps its name. Test fixtures call this before each test on the same registry, so
// registering a type again must stay harmless.
void register_types(engine::TypeRegistry& registry) {
  registry.add<GameData>("GameData");
  registry.add<GameManager>("GameManager");
  registry.add<AudioClipsSource>("AudioClipsSource");
  registry.add<SoundManager>("SoundManager");
  registry.add<SplashLoading>("SplashLoading");
  registry.add<LoadingScriptHandler>("LoadingScriptHandler");
  registry.add<ObjectiveHandler>("ObjectiveHandler");
  registry.add<InventoryPannelManager>("InventoryPannelManager");
  registry.add<LevelSetting>("LevelSetting");
  registry.add<GamePlayHandler>("GamePlayHandler");
  registry.add<LevelTimerScript>("LevelTimerScript");
}

}  // namespace game::core
