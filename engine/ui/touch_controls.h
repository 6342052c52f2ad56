// On-screen touch controls: a stick that turns a drag inside its rectangle into a movement
// axis, and a look pad that turns a drag into a look delta each frame. Both sit on a canvas like
// any widget and need a raycast target (an image, transparent if need be) to catch presses.
#pragma once

#include <cstdint>

#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

enum class JoystickAxes { Both, Horizontal, Vertical };

class Joystick final : public PointerTarget {
 public:
  // The knob; it follows the axis inside the stick (its anchors at the stick's centre).
  Ref<RectTransform> handle;
  // How far the knob travels, as a share of the stick's half size.
  float handle_range = 1;
  // Axis lengths below this read as 0.
  float dead_zone = 0;
  JoystickAxes axes = JoystickAxes::Both;
  // While no finger holds the stick, W/A/S/D and the arrow keys drive it.
  bool use_keyboard = true;

  // x right, y up, each -1 to 1 and the length at most 1.
  Vec2 axis() const;
  float horizontal() const { return axis().x; }
  float vertical() const { return axis().y; }
  bool is_dragging() const { return dragging_; }

  void on_pointer_down(const PointerEvent& e) override;
  void on_drag(const PointerEvent& e) override;
  void on_pointer_up(const PointerEvent& e) override;

  static void describe(TypeBuilder<Joystick>& t);

 protected:
  void engine_disabled() override;

 private:
  void follow(Vec2 screen);
  void release();

  Vec2 axis_;
  bool dragging_ = false;
  int pointer_ = 0;
};

class LookPad final : public PointerTarget {
 public:
  // Axis units per pixel of drag.
  float sensitivity = 1;
  bool invert_y = false;

  // Pixels the finger on the pad moved this frame (zero on frames it did not move).
  Vec2 delta() const;
  // delta() times the sensitivity, y flipped when invert_y is set.
  Vec2 axis() const;
  bool is_pressed() const { return pressed_; }

  void on_pointer_down(const PointerEvent& e) override;
  void on_drag(const PointerEvent& e) override;
  void on_pointer_up(const PointerEvent& e) override;

  static void describe(TypeBuilder<LookPad>& t);

 protected:
  void engine_disabled() override { pressed_ = false; }

 private:
  Vec2 last_;
  Vec2 delta_;
  std::int64_t delta_frame_ = -1;
  bool pressed_ = false;
  int pointer_ = 0;
};

}  // namespace engine
