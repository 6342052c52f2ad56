// A HUD button that reports being held: onPress when a finger (or the mouse) goes down on it,
// onRelease when that finger lifts, wherever it lifts, or when the button is switched off
// while held. The gun's fire button binds them to WeaponHolder.FireHeld(true / false).
#pragma once

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace kit {

class HoldButton final : public engine::Selectable {
 public:
  engine::Event onPress;
  engine::Event onRelease;

  static void describe(engine::TypeBuilder<HoldButton>& t);

  bool is_held() const { return held_; }

  void on_pointer_down(const engine::PointerEvent& e) override;
  void on_pointer_up(const engine::PointerEvent& e) override;

 protected:
  void engine_disabled() override;

 private:
  void let_go();

  bool held_ = false;
  int pointer_ = 0;
};

}  // namespace kit
