/*
 * Follows one pointer at a time and turns its down and up into one press and one release;
 * disabling the button takes the same release path.
 */
#include "kit/hold_button.h"

namespace kit {

void HoldButton::describe(engine::TypeBuilder<HoldButton>& t) {
  t.base<engine::Selectable>()
      .field("onPress", &HoldButton::onPress)
      .field("onRelease", &HoldButton::onRelease);
}

void HoldButton::on_pointer_down(const engine::PointerEvent& e) {
  Selectable::on_pointer_down(e);
  if (held_) return;  // a second finger on a held button changes nothing
  held_ = true;
  pointer_ = e.pointer_id;
  onPress.invoke();
}

void HoldButton::on_pointer_up(const engine::PointerEvent& e) {
  Selectable::on_pointer_up(e);
  if (held_ && e.pointer_id == pointer_) let_go();
}

void HoldButton::engine_disabled() {
  Selectable::engine_disabled();
  let_go();
}

void HoldButton::let_go() {
  if (!held_) return;
  // Cleared before the event, so a listener that disables the button does not raise onRelease
  // again.
  held_ = false;
  onRelease.invoke();
}

}  // namespace kit
