/*
 * Turns pointer positions and values set from code into a slider value, and shows that value by
 * moving anchors. A press or drag becomes a share of the track, then a value through set_value,
 * which clamps it, updates the fill and handle, and last tells the listeners. Anchors are shares
 * of the parent, so the visuals need no track size.
 */
#include "engine/ui/slider.h"

#include <cmath>

namespace engine {

float Slider::clamped(float v) const {
  // Taking the smaller and larger bound keeps the clamp working when min_value is above max_value.
  float lo = std::fmin(min_value, max_value);
  float hi = std::fmax(min_value, max_value);
  // NaN fails both comparisons below and would pass through the clamp.
  if (std::isnan(v)) v = lo;
  v = v < lo ? lo : (v > hi ? hi : v);
  return whole_numbers ? std::round(v) : v;
}

void Slider::set_value(float v) {
  float before = value;
  set_value_without_notify(v);
  // Compared after clamping: with a range of 0 to 1 and a value of 1, setting 3 raises no event.
  if (value != before) onValueChanged.invoke(value);
}

void Slider::set_value_without_notify(float v) {
  value = clamped(v);
  update_visuals();
}

float Slider::normalized_value() const {
  // An empty range would divide by zero.
  if (max_value == min_value) return 0;
  // A range from 10 down to 0 works as well: 7 gives (7 - 10) / (0 - 10) = 0.3.
  return clamp01((clamped(value) - min_value) / (max_value - min_value));
}

void Slider::set_normalized_value(float n) { set_value(lerp(min_value, max_value, clamp01(n))); }

void Slider::update_visuals() {
  float n = normalized_value();
  bool reversed =
      direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis =
      (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0
                                                                                               : 1;
  auto set = [axis](Vec2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
  if (RectTransform* fill = fill_rect.get()) {
    // At 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed. Both anchors are copied first, so
    // the other axis keeps its values.
    Vec2 lo = fill->anchor_min, hi = fill->anchor_max;
    set(lo, reversed ? 1 - n : 0);
    set(hi, reversed ? 1 : n);
    fill->anchor_min = lo;
    fill->anchor_max = hi;
  }
  if (RectTransform* handle = handle_rect.get()) {
    Vec2 lo = handle->anchor_min, hi = handle->anchor_max;
    set(lo, reversed ? 1 - n : n);
    set(hi, reversed ? 1 - n : n);
    handle->anchor_min = lo;
    handle->anchor_max = hi;
  }
}

void Slider::follow_pointer(Vec2 screen) {
  // The track is the fill's parent, else the handle's, else the slider itself.
  const GameObject* track = &game_object();
  // The fill itself cannot serve as the track, since its size changes with the value.
  if (RectTransform* fill = fill_rect.get(); fill && fill->game_object().parent())
    track = fill->game_object().parent();
  else if (RectTransform* handle = handle_rect.get(); handle && handle->game_object().parent())
    track = handle->game_object().parent();
  auto frame = resolve_frame(*track);
  Affine2 inverse;
  if (!frame || !frame->to_screen.inverse(inverse)) return;
  Vec2 local = inverse.apply(screen);
  const Rect& r = frame->rect;
  bool horizontal =
      direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  float length = horizontal ? r.width : r.height;
  if (length <= 0) return;
  float n = horizontal ? (local.x - r.x) / length : (local.y - r.y) / length;
  // Undoes the mirroring in update_visuals, so the handle lands under the pointer.
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom)
    n = 1 - n;
  set_normalized_value(n);
}

void Slider::on_pointer_down(const PointerEvent& e) {
  // The base call counts the press, which the pressed tint depends on.
  Selectable::on_pointer_down(e);
  follow_pointer(e.position);
}

void Slider::on_drag(const PointerEvent& e) {
  // Checked again because the slider may be disabled while the press is held.
  if (is_interactable()) follow_pointer(e.position);
}

void Slider::describe(TypeBuilder<Slider>& t) {
  t.base<Selectable>()
      .field("value", &Slider::value)
      .field("min_value", &Slider::min_value)
      .field("max_value", &Slider::max_value)
      .field("whole_numbers", &Slider::whole_numbers)
      .field("direction", &Slider::direction)
      .field("fill_rect", &Slider::fill_rect)
      .field("handle_rect", &Slider::handle_rect)
      .field("onValueChanged", &Slider::onValueChanged);
}

}  // namespace engine
