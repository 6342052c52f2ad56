// Controls that take presses. The UI system sends each press to the control that the topmost
// raycast target under the pointer belongs to (on that object or the nearest one above it):
// pointer down, drags while held, pointer up, and a click when the release comes over the same
// control. Selectables add the interactable switch and the colour tint of their state; a
// button turns its click into its onClick event.
#pragma once

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_element.h"

namespace engine {

class Image;

struct PointerEvent {
  int pointer_id = 0;
  Vec2 position;        // screen pixels
  Vec2 press_position;  // where this press began
  Vec2 delta;           // movement since the previous frame
};

class PointerTarget : public UiElement {
 public:
  // Whether a press is taken now. A control that refuses a press still stops it: a press on a
  // disabled button goes nowhere.
  virtual bool accepts_pointer() const { return groups_allow_interaction(); }
  virtual void on_pointer_down(const PointerEvent&) {}
  virtual void on_drag(const PointerEvent&) {}
  virtual void on_pointer_up(const PointerEvent&) {}
  virtual void on_click(const PointerEvent&) {}

  // False when an enabled canvas group on this object or above it is not interactable (up to
  // a group that ignores its parents).
  bool groups_allow_interaction() const;

 protected:
  PointerTarget() : UiElement(kPointerTarget) {}
};

class Selectable : public PointerTarget {
 public:
  Selectable() { add_role(kSelectable); }

  bool interactable = true;
  // The graphic that shows this control's state; when unset, the graphic on this object.
  Ref<Graphic> target_graphic;
  Color normal_color = Color::white();
  Color pressed_color{0.78f, 0.78f, 0.78f, 1};
  Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};

  // Interactable, enabled on an active object, and not locked by a canvas group.
  bool is_interactable() const;
  bool is_pressed() const { return presses_ > 0; }
  // What the target graphic's colour is multiplied by in the current state.
  Color tint() const { return tint_for(is_interactable()); }
  Color tint_for(bool interactable_now) const;
  Graphic* graphic() const;
  // The target graphic as an image, or the image on this object (null when there is none).
  Image* image() const;

  bool accepts_pointer() const override { return is_interactable(); }
  void on_pointer_down(const PointerEvent&) override { ++presses_; }
  void on_pointer_up(const PointerEvent&) override {
    if (presses_ > 0) --presses_;
  }

  static void describe(TypeBuilder<Selectable>& t);

 protected:
  void engine_disabled() override { presses_ = 0; }

 private:
  int presses_ = 0;
};

class Button final : public Selectable {
 public:
  // Scene bindings (a method by name with at most one argument) and listeners from code.
  Event onClick;

  // Clicks the button from code: onClick runs when the button is interactable.
  void press();
  void on_click(const PointerEvent&) override;

  static void describe(TypeBuilder<Button>& t);
};

}  // namespace engine
