/*
 * An empty animator field falls back at start to the object's own animator; in any other state
 * update returns early, so triggers set then stay pending.
 */
#include "game/enemy/trigger_hold.h"

namespace game {

void TriggerHold::describe(engine::TypeBuilder<TriggerHold>& t) {
  t.field("animator", &TriggerHold::animator)
      .field("state", &TriggerHold::state)
      .field("triggers", &TriggerHold::triggers);
}

void TriggerHold::start() {
  if (!animator) animator = get_component<engine::Animator>();
}

void TriggerHold::update() {
  engine::Animator& a = *animator;
  if (!a.is_in_state(state)) return;
  for (const std::string& trigger : triggers) a.reset_trigger(trigger);
}

}  // namespace game
