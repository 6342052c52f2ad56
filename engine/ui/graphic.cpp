/*
 * Picks the sprite an image shows, snaps its box to whole pixels and fits its rect transform to
 * the sprite, and lists the fields of the widgets. Boxes come from resolve_frame, so they follow
 * the canvas scale and the parents' transforms.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/ui/rect_transform.h"

namespace engine {

void Graphic::describe(TypeBuilder<Graphic>& t) {
  t.field("color", &Graphic::color_).field("raycast_target", &Graphic::raycast_target);
}

Sprite* Image::active_sprite() const {
  if (Sprite* s = override_sprite.get()) return s;
  return sprite.get();
}

Rect Image::pixel_rect() const {
  auto frame = resolve_frame(game_object());
  if (!frame) return {};
  Rect box = frame->to_screen.bounds(frame->rect);
  // The edges are rounded, not the size, so images that share an edge still meet on the same
  // pixel. A box from 480.25 to 580.75 becomes 480 to 581, 101 wide.
  Vec2 lo{std::round(box.x), std::round(box.y)};
  Vec2 hi{std::round(box.x + box.width), std::round(box.y + box.height)};
  return Rect::from_min_max(lo, hi);
}

void Image::set_native_size() {
  Sprite* s = active_sprite();
  auto* r = get_component<RectTransform>();
  if (!s || !r) return;
  // size_delta is added to the anchors' stretch, so it equals the size only once both anchors are
  // one point.
  r->anchor_max = r->anchor_min;
  r->size_delta = s->native_size;
}

void Image::describe(TypeBuilder<Image>& t) {
  t.base<Graphic>()
      .field("sprite", &Image::sprite)
      .field("override_sprite", &Image::override_sprite)
      .field("image_type", &Image::image_type)
      .field("fill_method", &Image::fill_method)
      .field("fill_amount", &Image::fill_amount_)
      .field("fill_origin", &Image::fill_origin)
      .field("fill_clockwise", &Image::fill_clockwise)
      .field("preserve_aspect", &Image::preserve_aspect);
}

// Replaces the white that Graphic starts with by a dark grey.
Text::Text() { set_color({0.196f, 0.196f, 0.196f, 1}); }

void Text::describe(TypeBuilder<Text>& t) {
  t.base<Graphic>()
      .field("text", &Text::text)
      .field("font", &Text::font)
      .field("font_size", &Text::font_size)
      .field("font_style", &Text::font_style)
      .field("alignment", &Text::alignment)
      .field("line_spacing", &Text::line_spacing)
      .field("wrap", &Text::wrap);
}

}  // namespace engine
