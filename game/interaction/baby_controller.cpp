/*
 * Looks up its own Animator at start, replacing any set in data; OnDrink then fires its "drink"
 * trigger.
 */
#include "game/interaction/baby_controller.h"

namespace game {

void BabyController::describe(engine::TypeBuilder<BabyController>& t) {
  t.field("anim", &BabyController::anim).method("OnDrink", &BabyController::OnDrink);
}

void BabyController::start() { anim = get_component<engine::Animator>(); }

void BabyController::OnDrink() { anim->set_trigger("drink"); }

}  // namespace game
