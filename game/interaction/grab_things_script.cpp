/*
 * Reduces repeated stay callbacks to one change of GrabMe, using a private latch that the exit
 * callback clears.
 */
#include "game/interaction/grab_things_script.h"

#include "engine/physics/collider.h"

namespace game {

void GrabThingsScript::describe(engine::TypeBuilder<GrabThingsScript>& t) {
  t.field("GrabMe", &GrabThingsScript::GrabMe);
}

void GrabThingsScript::on_trigger_stay(engine::Collider& other) {
  // If other code clears GrabMe meanwhile, check keeps it cleared until the player leaves.
  if (other.game_object().compare_tag("Player") && !check) {
    GrabMe = true;
    check = true;
  }
}

void GrabThingsScript::on_trigger_exit(engine::Collider& other) {
  if (other.game_object().compare_tag("Player") && check) {
    GrabMe = false;
    check = false;
  }
}

}  // namespace game
