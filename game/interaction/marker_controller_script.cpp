/*
 * Latches the first player entry and passes it to the orchestrator on one level only.
 */
#include "game/interaction/marker_controller_script.h"

#include "engine/core/log.h"
#include "game/core/game_play_handler.h"
#include "game/interaction/interaction_support.h"

namespace game {

void MarkerControllerScript::describe(engine::TypeBuilder<MarkerControllerScript>& t) {
  t.field("check", &MarkerControllerScript::check);
}

void MarkerControllerScript::on_trigger_enter(engine::Collider& other) {
  if (!interaction::is_player(other) || check) return;
  // Set before the level is tested, so an entry on another level uses up the latch too.
  check = true;
  engine::log::info("Game Complete Stats Run");
  if (interaction::selected_level() == 3) GamePlayHandler::SharedInstance->ActivateEndCam();
}

}  // namespace game
