/*
 * Stacks rows below each other and scrolls a content rectangle inside its parent. The layout sets
 * the content's height, and the scroll rect measures that height against the viewport afresh on
 * each call, so rows added later change the scroll range once layout has run. Scrolling keeps no
 * position of its own: it reads and writes the content's anchored position, where y runs from 0 at
 * the top to range().y at the bottom.
 */
#include "engine/ui/scroll_layout.h"

#include <algorithm>

namespace engine {

void VerticalLayoutGroup::layout() {
  RectTransform* self = get_component<RectTransform>();
  float cursor = padding_top;
  bool first = true;
  for (auto& child : game_object().children()) {
    if (!child->active_self()) continue;
    auto* rt = child->get_component<RectTransform>();
    if (!rt) continue;
    // Spacing goes only between placed rows. With padding_top 5, spacing 10 and two rows of 40,
    // the rows land at -5 and -55 and the cursor ends at 95.
    if (!first) cursor += spacing;
    first = false;
    // Equal y anchors let size_delta.y count as the row's height when the cursor moves on.
    rt->anchor_min.y = rt->anchor_max.y = 1;
    rt->pivot.y = 1;
    Vec2 at = rt->anchored_position();
    rt->set_anchored_position({at.x, -cursor});
    cursor += rt->size_delta.y;
  }
  cursor += padding_bottom;
  // A list whose y anchors differ is stretched by its parent, so its height is left alone.
  if (fit_height && self && self->anchor_min.y == self->anchor_max.y) self->size_delta.y = cursor;
}

void VerticalLayoutGroup::describe(TypeBuilder<VerticalLayoutGroup>& t) {
  t.field("spacing", &VerticalLayoutGroup::spacing)
      .field("padding_top", &VerticalLayoutGroup::padding_top)
      .field("padding_bottom", &VerticalLayoutGroup::padding_bottom)
      .field("fit_height", &VerticalLayoutGroup::fit_height)
      .method("Layout", &VerticalLayoutGroup::layout);
}

Vec2 ScrollRect::range() const {
  RectTransform* c = content.get();
  if (!c) return {};
  GameObject* parent = c->game_object().parent();
  auto* viewport = parent ? parent->get_component<RectTransform>() : nullptr;
  Rect view = viewport ? viewport->rect() : Rect{};
  Rect own = c->rect();
  return {std::max(0.0f, own.width - view.width), std::max(0.0f, own.height - view.height)};
}

Vec2 ScrollRect::normalized_position() const {
  RectTransform* c = content.get();
  if (!c) return {0, 1};
  Vec2 r = range();
  Vec2 at = c->anchored_position();
  // The position is divided by the range only when there is something to scroll; otherwise x reads
  // 0 and y reads 1.
  float x = r.x > 0 ? std::clamp(-at.x / r.x, 0.0f, 1.0f) : 0.0f;
  float y = r.y > 0 ? std::clamp(1.0f - at.y / r.y, 0.0f, 1.0f) : 1.0f;
  return {x, y};
}

void ScrollRect::set_normalized_position(Vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec2 r = range();
  Vec2 at = c->anchored_position();
  if (horizontal) at.x = -std::clamp(p.x, 0.0f, 1.0f) * r.x;
  if (vertical) at.y = (1.0f - std::clamp(p.y, 0.0f, 1.0f)) * r.y;
  c->set_anchored_position(at);
}

Vec2 ScrollRect::to_canvas_units(Vec2 pixels) const {
  RectTransform* c = content.get();
  GameObject* parent = c ? c->game_object().parent() : nullptr;
  auto frame = parent ? resolve_frame(*parent) : std::nullopt;
  Affine2 inverse;
  // Without a frame or an inverse the movement is zero, so a drag adds nothing.
  if (!frame || !frame->to_screen.inverse(inverse)) return {};
  return inverse.apply_vector(pixels);
}

void ScrollRect::on_drag(const PointerEvent& e) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec2 r = range();
  Vec2 d = to_canvas_units(e.delta);
  Vec2 at = c->anchored_position();
  if (horizontal) at.x = std::clamp(at.x + d.x, -r.x, 0.0f);
  if (vertical) at.y = std::clamp(at.y + d.y, 0.0f, r.y);
  c->set_anchored_position(at);
}

void ScrollRect::describe(TypeBuilder<ScrollRect>& t) {
  t.field("content", &ScrollRect::content)
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical);
}

}  // namespace engine
