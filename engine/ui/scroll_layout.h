// Lists that outgrow their box: a vertical layout group that stacks its children from the top,
// and a scroll rect that moves its content inside a viewport (by dragging, or by a normalized
// position where 1 is the top and 0 the bottom).
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

class VerticalLayoutGroup final : public Behaviour {
 public:
  float spacing = 0;
  float padding_top = 0;
  float padding_bottom = 0;
  // Grow this object's height to hold every active child.
  bool fit_height = true;

  // Places the active children that have rect transforms, top to bottom, each anchored to the
  // top of this rectangle; runs every late update so rows added in a frame are placed in it.
  void layout();
  void late_update() override { layout(); }

  static void describe(TypeBuilder<VerticalLayoutGroup>& t);
};

class ScrollRect final : public PointerTarget {
 public:
  // What moves; its parent (or this object when it has no parent rect) is the viewport.
  Ref<RectTransform> content;
  bool horizontal = false;
  bool vertical = true;

  // x: 0 left .. 1 right; y: 0 bottom .. 1 top. A content no larger than the viewport reads 1
  // on that axis (top or left).
  Vec2 normalized_position() const;
  void set_normalized_position(Vec2 p);

  void on_drag(const PointerEvent& e) override;

  static void describe(TypeBuilder<ScrollRect>& t);

 private:
  // How far the content can move on each axis, in canvas units (never negative).
  Vec2 range() const;
  Vec2 to_canvas_units(Vec2 pixels) const;
};

}  // namespace engine
