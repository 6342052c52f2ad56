/*
 * Checks the level number before the collider's tag, and keeps no state between entries.
 */
#include "game/interaction/first_catch.h"

#include "game/interaction/interaction_support.h"

namespace game {

void FirstCatch::on_trigger_enter(engine::Collider& other) {
  if (interaction::selected_level() == 3 && interaction::is_player(other))
    interaction::start_end_cam();
}

}  // namespace game
