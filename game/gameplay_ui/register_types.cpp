/*
 * Adds the gameplay UI's panel handlers, UIManager and two further components to the caller's
 * registry in a single call.
 */
#include "game/gameplay_ui/register_types.h"

#include "game/gameplay_ui/eye_opener.h"
#include "game/gameplay_ui/fade_in.h"
#include "game/gameplay_ui/level_complete_handler.h"
#include "game/gameplay_ui/level_failed_handler.h"
#include "game/gameplay_ui/pause_pannel_handler.h"
#include "game/gameplay_ui/ui_manager.h"
#include "game/gameplay_ui/watch_video_handler.h"

namespace game::gameplay_ui {

// The strings are lookup keys, so they keep the exact spelling of the classes, including the
// lower-case first letters of eyeOpener and levelFailedHandler.
void register_types(engine::TypeRegistry& registry) {
  registry.add<FadeIn>("FadeIn");
  registry.add<eyeOpener>("eyeOpener");
  registry.add<UIManager>("UIManager");
  registry.add<PausePannelHandler>("PausePannelHandler");
  registry.add<LevelCompleteHandler>("LevelCompleteHandler");
  registry.add<levelFailedHandler>("levelFailedHandler");
  registry.add<WatchVideoHandler>("WatchVideoHandler");
}

}  // namespace game::gameplay_ui
