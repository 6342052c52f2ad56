/*
 * Turns presses and drags into input that other code reads by polling. Both controls remember the
 * pointer that pressed them and ignore other pointers until it is released or the control is
 * disabled. The stick holds its axis for as long as the finger stays down, while the look pad's
 * delta counts only in the frame that recorded it.
 */
#include "engine/ui/touch_controls.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"

namespace engine {

Vec2 Joystick::axis() const {
  if (dragging_) return axis_;
  // The keyboard stands in for a finger, so it stops with the stick: a switched-off canvas
  // hides the stick and takes its keys away as well.
  if (!use_keyboard || !is_active_and_enabled() || !canvas_shown(game_object())) return {};
  const Input* in = game_object().world().find_system<Input>();
  if (!in) return {};
  Vec2 a = in->keyboard_axis();
  if (axes == JoystickAxes::Horizontal) a.y = 0;
  if (axes == JoystickAxes::Vertical) a.x = 0;
  return a;
}

void Joystick::follow(Vec2 screen) {
  auto frame = resolve_frame(game_object());
  Affine2 inverse;
  if (!frame || !frame->to_screen.inverse(inverse)) return;
  Vec2 half = frame->rect.size() * 0.5f;
  // A stick with no area would divide by zero below; the last axis is kept.
  if (half.x <= 0 || half.y <= 0) return;
  Vec2 from_centre = inverse.apply(screen) - frame->rect.center();
  Vec2 a{from_centre.x / half.x, from_centre.y / half.y};
  if (axes == JoystickAxes::Horizontal) a.y = 0;
  if (axes == JoystickAxes::Vertical) a.x = 0;
  float length = a.length();
  // Each axis is scaled by its own half size, then the length is capped. With halves of 100 and
  // 50, a finger 80 right and 40 up gives (0.8, 0.8), length 1.13, cut to about (0.71, 0.71).
  if (length > 1) a = a / length;
  // Lengths past the dead zone are not rescaled: with a dead zone of 0.2, 0.25 stays 0.25.
  if (length < dead_zone) a = {};
  axis_ = a;
  if (RectTransform* knob = handle.get())
    knob->set_anchored_position({a.x * half.x * handle_range, a.y * half.y * handle_range});
}

void Joystick::release() {
  dragging_ = false;
  axis_ = {};
  if (RectTransform* knob = handle.get()) knob->set_anchored_position({0, 0});
}

void Joystick::on_pointer_down(const PointerEvent& e) {
  if (dragging_) return;  // another finger has the stick
  dragging_ = true;
  pointer_ = e.pointer_id;
  // The press alone already moves the stick, before any drag.
  follow(e.position);
}

void Joystick::on_drag(const PointerEvent& e) {
  if (dragging_ && e.pointer_id == pointer_) follow(e.position);
}

void Joystick::on_pointer_up(const PointerEvent& e) {
  if (dragging_ && e.pointer_id == pointer_) release();
}

// Without this, a stick disabled in mid-drag would keep dragging_ set and turn away the next
// finger.
void Joystick::engine_disabled() { release(); }

void Joystick::describe(TypeBuilder<Joystick>& t) {
  t.field("handle", &Joystick::handle)
      .field("handle_range", &Joystick::handle_range)
      .field("dead_zone", &Joystick::dead_zone)
      .field("axes", &Joystick::axes)
      .field("use_keyboard", &Joystick::use_keyboard);
}

// ---- look pad -------------------------------------------------------------------------------

Vec2 LookPad::delta() const {
  // The frame stamp spares a reset: once the frame count moves on, the old delta reads as zero.
  return delta_frame_ == game_object().world().time().frame_count ? delta_ : Vec2{};
}

Vec2 LookPad::axis() const {
  Vec2 a = delta() * sensitivity;
  if (invert_y) a.y = -a.y;
  return a;
}

void LookPad::on_pointer_down(const PointerEvent& e) {
  if (pressed_) return;
  pressed_ = true;
  pointer_ = e.pointer_id;
  // Starts the first delta at the press, not where the previous drag ended.
  last_ = e.position;
}

void LookPad::on_drag(const PointerEvent& e) {
  if (!pressed_ || e.pointer_id != pointer_) return;
  delta_ = e.position - last_;
  last_ = e.position;
  delta_frame_ = game_object().world().time().frame_count;
}

void LookPad::on_pointer_up(const PointerEvent& e) {
  if (!pressed_ || e.pointer_id != pointer_) return;
  // Takes in movement up to the release point, and has to run before pressed_ is cleared, since
  // on_drag returns early on an unpressed pad.
  on_drag(e);
  pressed_ = false;
}

void LookPad::describe(TypeBuilder<LookPad>& t) {
  t.field("sensitivity", &LookPad::sensitivity).field("invert_y", &LookPad::invert_y);
}

}  // namespace engine
