// Sliders: a value in a range, set by pressing and dragging along the slider's track. The fill
// and the handle follow the value. onValueChanged passes the new value to code listeners and to
// scene bindings of a float method (bindings of a method without an argument just call it).
#pragma once

#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/value_event.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable {
 public:
  Slider() { add_role(kSlider); }

  // Read freely; write through set_value so that listeners hear of it and the range holds.
  float value = 0;
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  // Stretched from the start of the track to the value (its parent is the track).
  Ref<RectTransform> fill_rect;
  // Placed at the value (its parent is the track when there is no fill).
  Ref<RectTransform> handle_rect;
  ValueEvent<float> onValueChanged;

  // Clamps (and rounds, with whole numbers), moves fill and handle, and raises onValueChanged
  // when the value changed.
  void set_value(float v);
  void set_value_without_notify(float v);
  // The value as a share of the range, 0 to 1.
  float normalized_value() const;
  void set_normalized_value(float n);
  // Places the fill and the handle for the current value.
  void update_visuals();

  void on_pointer_down(const PointerEvent& e) override;
  void on_drag(const PointerEvent& e) override;
  void awake() override { update_visuals(); }

  static void describe(TypeBuilder<Slider>& t);

 private:
  float clamped(float v) const;
  void follow_pointer(Vec2 screen);
};

}  // namespace engine
