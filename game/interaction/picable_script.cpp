/*
 * Makes the orchestrator calls while the object is still active, then hides it; the sound goes
 * through the sound manager, so hiding the pick-up first does not matter to it.
 */
#include "game/interaction/picable_script.h"

#include "game/core/game_play_handler.h"
#include "game/interaction/interaction_support.h"

namespace game {

void PicableScript::describe(engine::TypeBuilder<PicableScript>& t) {
  t.field("Picked", &PicableScript::Picked).method("PickUpDrowUp", &PicableScript::PickUpDrowUp);
}

void PicableScript::PickUpDrowUp() {
  if (Picked) return;
  if (interaction::selected_level() == 2) {
    GamePlayHandler& handler = *GamePlayHandler::SharedInstance;
    handler.ActivateEnemy();
    handler.ActivateEndCam();
  }
  game_object().set_active(false);
  interaction::play_effect(&AudioClipsSource::grab);
}

}  // namespace game
