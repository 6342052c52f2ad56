/*
 * Looks the component up anew on each update, so a missing HitPoints raises MissingReference
 * instead of counting as zero health.
 */
#include "game/interaction/health.h"

#include "engine/core/log.h"
#include "game/core/game_play_handler.h"
#include "game/interaction/interaction_support.h"
#include "kit/hit_points.h"

namespace game {

void Health::update() {
  if (interaction::component_of<kit::HitPoints>(game_object()).hit_points > 0) return;
  engine::log::info("Level    Failed     Health");
  GamePlayHandler::SharedInstance->OnlevelFailedCalled();
}

}  // namespace game
