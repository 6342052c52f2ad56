/*
 * Turns a player's entry into one orchestrator call, chosen by the level number read at that
 * moment; other levels do nothing.
 */
#include "game/interaction/first_enter.h"

#include "game/core/game_play_handler.h"
#include "game/interaction/interaction_support.h"

namespace game {

void FirstEnter::on_trigger_enter(engine::Collider& other) {
  if (!interaction::is_player(other)) return;
  int level = interaction::selected_level();
  if (level == 1) {
    GamePlayHandler::SharedInstance->AddObjective();
  } else if (level == 6) {
    interaction::start_end_cam();
  }
}

}  // namespace game
