/*
 * Builds the UI's vertex and index arrays from a draw list. build_ui_batch() clears the batch,
 * sets the clip for each item and hands the item to add(), which sends it to add_image() or
 * add_text(); their quads end in push_quad(). A false result means a glyph got no place in the
 * atlas, and it travels back up to build_ui_batch(), which empties the atlas and starts again.
 * Text layouts outlive clear() through a generation count, so unchanged text is not laid out each
 * frame. The fill functions are shared by the quads and by fill_shows(), which keeps the two in
 * agreement.
 */
#include "platform/desktop/ui_batch.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_layout.h"

namespace platform {

using engine::Color;
using engine::FillMethod;
using engine::Image;
using engine::ImageType;
using engine::Rect;
using engine::Vec2;

namespace {

constexpr float kFullTurn = 6.28318530718f;
constexpr float kDeg = 0.0174532925199f;
// Oblique text leans this far right per unit of height above the baseline.
constexpr float kItalicSlant = 0.2f;
// Extra thickness of glyphs drawn bold from the regular face, in distance-field units.
constexpr float kSyntheticBold = 0.07f;

// Multiplies alpha as well, so an item's opacity fades the fill, outline and glyph of its sprite
// alike.
Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The determinant is the factor by which areas grow, so its root is the length scale: a uniform
// scale of 2 has determinant 4 and gives 2. The absolute value keeps mirrored transforms valid,
// and an uneven scale of 4 by 1 also gives 2, the geometric mean.
float pixels_per_unit(const engine::Affine2& m) { return std::sqrt(std::fabs(m.determinant())); }

void set_colors(UiVertex& v, Color fill, Color outline) {
  v.r = fill.r;
  v.g = fill.g;
  v.b = fill.b;
  v.a = fill.a;
  v.outline_r = outline.r;
  v.outline_g = outline.g;
  v.outline_b = outline.b;
  v.outline_a = outline.a;
}

// Fits a box of the given aspect inside `r`, centred.
Rect fit_aspect(const Rect& r, float aspect) {
  // Written as a negation so that a NaN aspect is rejected too; the rectangle then comes back
  // unchanged.
  if (!(aspect > 0) || r.height <= 0) return r;
  // Tries the full width first and falls back to the full height if that is too tall. With aspect
  // 0.5 in a 200 × 100 box, the height would be 400, so the result is 50 × 100, moved 75 to the
  // right.
  float w = r.width, h = r.width / aspect;
  if (h > r.height) {
    h = r.height;
    w = h * aspect;
  }
  return {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
}

}  // namespace

// Origin 1 fills from the right or top, and any other value from the left or bottom: an amount of
// 0.25 shows u from 0.75 to 1 or from 0 to 0.25. Radial fills keep the whole rectangle here and
// are cut by angle instead.
FillCrop fill_crop(const Image& image) {
  FillCrop c;
  if (image.image_type != ImageType::Filled) return c;
  const float amount = image.fill_amount();
  if (image.fill_method == FillMethod::Horizontal) {
    if (image.fill_origin == 1)
      c.u0 = 1 - amount;
    else
      c.u1 = amount;
  } else if (image.fill_method == FillMethod::Vertical) {
    if (image.fill_origin == 1)
      c.v0 = 1 - amount;
    else
      c.v1 = amount;
  }
  return c;
}

RadialFill radial_fill(const Image& image) {
  RadialFill f;
  if (image.image_type != ImageType::Filled) return f;
  const float amount = image.fill_amount();
  // Angles grow counter-clockwise, so a clockwise fill has a negative sweep.
  const float sign = image.fill_clockwise ? -1.0f : 1.0f;
  // The remainder of a negative number is negative in C++, so 4 is added before the second one: -1
  // becomes 3 and 5 becomes 1. The result is a valid index into the tables below.
  const int origin = ((image.fill_origin % 4) + 4) % 4;
  switch (image.fill_method) {
    case FillMethod::Horizontal:
    case FillMethod::Vertical:
      return f;
    case FillMethod::Radial90: {
      // Corners: bottom-left, top-left, top-right, bottom-right; the quarter each one sees
      // starts at `low` degrees.
      static const float kCx[] = {0, 0, 1, 1}, kCy[] = {0, 1, 1, 0};
      static const float kLow[] = {0, -90, 180, 90};
      f.centre_x = kCx[origin];
      f.centre_y = kCy[origin];
      // From a corner the rectangle stretches one full width and height, so dividing by 1 already
      // brings the far edges to distance 1.
      f.extent_x = f.extent_y = 1;
      // A clockwise fill starts at the quarter's upper end and runs back. For the bottom-left
      // corner at amount 0.5 it starts at 90 degrees and sweeps -45, showing the half next to the
      // left edge.
      f.start = (image.fill_clockwise ? kLow[origin] + 90 : kLow[origin]) * kDeg;
      f.sweep = sign * amount * 90 * kDeg;
      break;
    }
    case FillMethod::Radial180: {
      // Edges: bottom, left, top, right, each with the angle of its outward normal.
      static const float kCx[] = {0.5f, 0, 0.5f, 1}, kCy[] = {0, 0.5f, 1, 0.5f};
      static const float kNormal[] = {-90, 180, 90, 0};
      f.centre_x = kCx[origin];
      f.centre_y = kCy[origin];
      // Seen from the middle of the bottom or top edge, the sides are half a width away and the
      // opposite edge a full height away; for the left and right edges it is the reverse.
      f.extent_x = origin % 2 == 0 ? 0.5f : 1.0f;
      f.extent_y = origin % 2 == 0 ? 1.0f : 0.5f;
      // Starts along the edge itself, a quarter turn from its normal. At the bottom edge,
      // clockwise starts at -180 degrees, pointing left, and counter-clockwise at 0, pointing
      // right.
      f.start = (kNormal[origin] + (image.fill_clockwise ? -90 : 90)) * kDeg;
      f.sweep = sign * amount * 180 * kDeg;
      break;
    }
    case FillMethod::Radial360: {
      static const float kNormal[] = {-90, 180, 90, 0};
      // The centre and extents keep their defaults, the middle of the rectangle and half its size.
      f.start = kNormal[origin] * kDeg;
      f.sweep = sign * amount * 360 * kDeg;
      break;
    }
  }
  // 7 radians is more than a full turn (about 6.283), so a complete fill skips the angle test and
  // loses nothing at its edges to rounding. The sign no longer matters then.
  if (amount >= 1) f.sweep = 7;
  return f;
}

bool fill_shows(const Image& image, float u, float v) {
  if (image.image_type != ImageType::Filled) return true;
  // Needed because a zero sweep would still accept points lying exactly on the start angle.
  if (image.fill_amount() <= 0) return false;
  FillCrop c = fill_crop(image);
  if (u < c.u0 || u > c.u1 || v < c.v0 || v > c.v1) return false;
  RadialFill f = radial_fill(image);
  // Horizontal and vertical fills leave here, since their sweep stays at the default 7 and the
  // crop has already decided.
  if (std::fabs(f.sweep) >= kFullTurn) return true;
  float angle = std::atan2((v - f.centre_y) / f.extent_y, (u - f.centre_x) / f.extent_x);
  // Measures how far the point lies from the start in the direction of the sweep. For a clockwise
  // quarter from the bottom, the point (0.25, 0.25) is at -135 degrees, 45 past the start at -90,
  // and shows; (0.75, 0.25) is at -45, which gives -45, wraps to 315 and is hidden.
  float rel = (angle - f.start) * (f.sweep < 0 ? -1.0f : 1.0f);
  rel = std::fmod(rel, kFullTurn);
  // fmod keeps the sign of its first argument, so negative results are moved up into 0 to one full
  // turn.
  if (rel < 0) rel += kFullTurn;
  return rel <= std::fabs(f.sweep);
}

void UiBatch::clear() {
  vertices_.clear();
  indices_.clear();
  clip_.reset();
  // Layouts of texts that went undrawn since the last clear go (their text may be gone).
  std::erase_if(layouts_, [this](const auto& entry) { return entry.second.used < generation_; });
  // A layout used in generation 5 survives the clear that ends it, since 5 < 5 is false. If
  // nothing draws it in generation 6, the next clear drops it.
  ++generation_;
}

const TextBlock& UiBatch::layout_of(const void* owner, std::string_view text, const Font& font,
                                    const TextStyle& style, const engine::Rect& box) {
  // A new entry has a null font, which cannot equal &font, so the first request always lays out.
  // The owner's address is only a key, and the returned reference stays valid while other entries
  // are added, until a clear() erases this one.
  CachedLayout& c = layouts_[owner];
  // Marked before the comparison so that a cache hit also keeps the entry alive.
  c.used = generation_;
  if (c.font == &font && c.box == box && c.style.size == style.size &&
      c.style.alignment == style.alignment && c.style.line_spacing == style.line_spacing &&
      c.style.wrap == style.wrap && c.text == text) {
    return c.block;
  }
  // Keeps its own copy, because the view's characters may change or go away before the next
  // comparison.
  c.text = text;
  c.font = &font;
  c.style = style;
  c.box = box;
  c.block = layout_text(text, font, style, box);
  ++text_layouts_;
  return c.block;
}

void UiBatch::push_quad(const Corners& c, const UiVertex& common) {
  // Taken before the vertices go in, so the six indices below refer to this quad.
  auto base = static_cast<std::uint32_t>(vertices_.size());
  for (int i = 0; i < 4; ++i) {
    UiVertex v = common;
    v.x = c.screen[i].x;
    v.y = c.screen[i].y;
    v.local_x = c.local[i].x;
    v.local_y = c.local[i].y;
    v.fill_x = c.fill[i].x;
    v.fill_y = c.fill[i].y;
    v.u = c.uv[i].x;
    v.v = c.uv[i].y;
    // Without a clip the vertex keeps its default box, which is far larger than any screen.
    if (clip_) {
      v.clip_x0 = clip_->x;
      v.clip_y0 = clip_->y;
      v.clip_x1 = clip_->x + clip_->width;
      v.clip_y1 = clip_->y + clip_->height;
    }
    vertices_.push_back(v);
  }
  // Two triangles sharing the diagonal from corner 0 to corner 2, so callers must give the corners
  // in order around the quad.
  for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
}

bool UiBatch::add(const engine::UiDrawItem& item, const FontSet& fonts, GlyphAtlas& atlas) {
  // An item with nothing to draw counts as success; false is kept for a glyph that found no room,
  // which would restart the batch.
  if (!item.graphic || item.color.a <= 0) return true;
  if (auto* image = dynamic_cast<const Image*>(item.graphic))
    return add_image(item, *image, fonts, atlas);
  if (auto* text = dynamic_cast<const engine::Text*>(item.graphic))
    return add_text(item, *text, fonts, atlas);
  return true;
}

bool UiBatch::add_image(const engine::UiDrawItem& item, const Image& image, const FontSet& fonts,
                        GlyphAtlas& atlas) {
  const engine::Sprite* sprite = image.active_sprite();
  Rect rect = item.rect;
  if (sprite && image.preserve_aspect && sprite->native_size.y > 0)
    rect = fit_aspect(rect, sprite->native_size.x / sprite->native_size.y);
  if (rect.width <= 0 || rect.height <= 0) return true;
  // Returns before the sprite's glyph as well, so an empty fill hides the icon along with its
  // shape.
  if (image.image_type == ImageType::Filled && image.fill_amount() <= 0) return true;

  const engine::SpriteShape shape = sprite ? sprite->shape : engine::SpriteShape::Rect;
  if (shape != engine::SpriteShape::None) {
    // Sizes are turned into screen pixels here, because the vertex carries its half size, radius
    // and outline in pixels.
    const float ppu = pixels_per_unit(item.to_screen);
    const float w_px = rect.width * ppu, h_px = rect.height * ppu;
    const float shorter = std::min(w_px, h_px);

    UiVertex common;
    Color fill = item.color * (sprite ? sprite->color : Color::white());
    Color outline = sprite ? item.color * sprite->outline_color : Color::clear();
    set_colors(common, fill, outline);
    // Uses the whole rectangle even when a fill crops the quad, so the crop cuts the shape instead
    // of squashing it.
    common.half_x = w_px * 0.5f;
    common.half_y = h_px * 0.5f;
    common.outline = sprite ? std::max(0.0f, sprite->outline_width) * shorter : 0.0f;
    // The sprite is read without a null check below because a missing sprite always gives
    // SpriteShape::Rect, which takes the default branch.
    switch (shape) {
      case engine::SpriteShape::RoundedRect:
        common.shape = static_cast<float>(UiShape::Box);
        // Half the shorter side is the largest radius that fits: 0.25 on a 200 × 100 px box gives
        // 25 px.
        common.radius = std::clamp(sprite->corner_radius, 0.0f, 0.5f) * shorter;
        break;
      case engine::SpriteShape::Circle:
        common.shape = static_cast<float>(UiShape::Circle);
        break;
      case engine::SpriteShape::Triangle:
        common.shape = static_cast<float>(UiShape::Triangle);
        break;
      default:
        common.shape = static_cast<float>(UiShape::Box);
        break;
    }
    RadialFill radial = radial_fill(image);
    common.fill_start = radial.start;
    common.fill_sweep = radial.sweep;

    const FillCrop crop = fill_crop(image);
    const float turn = sprite ? sprite->rotation * kDeg : 0.0f;
    const float cs = std::cos(turn), sn = std::sin(turn);
    // Corners run lower-left, lower-right, upper-right, upper-left, the order push_quad() needs.
    const float us[4] = {crop.u0, crop.u1, crop.u1, crop.u0};
    const float vs[4] = {crop.v0, crop.v0, crop.v1, crop.v1};
    Corners c;
    for (int i = 0; i < 4; ++i) {
      c.screen[i] =
          item.to_screen.apply({rect.x + us[i] * rect.width, rect.y + vs[i] * rect.height});
      float lx = (us[i] - 0.5f) * w_px, ly = (vs[i] - 0.5f) * h_px;
      // The shape turns inside its rectangle: shape space is the rectangle turned back.
      c.local[i] = {cs * lx + sn * ly, -sn * lx + cs * ly};
      // Given at the corners and interpolated across the quad, this is the same normalised
      // position that fill_shows() computes for a single point.
      c.fill[i] = {(us[i] - radial.centre_x) / radial.extent_x,
                   (vs[i] - radial.centre_y) / radial.extent_y};
    }
    push_quad(c, common);
  }
  // Added after the shape so that it lies on top. It also runs for SpriteShape::None, and it uses
  // the aspect-fitted rectangle without the fill's crop.
  if (sprite && !sprite->glyph.empty())
    return add_sprite_glyph(item, *sprite, rect, item.color * sprite->glyph_color, fonts, atlas);
  return true;
}

namespace {

struct GlyphQuad {
  const AtlasGlyph* glyph;
  float x0, y0, x1, y1;  // own space
  float baseline;
};

}  // namespace

bool UiBatch::add_text(const engine::UiDrawItem& item, const engine::Text& text,
                       const FontSet& fonts, GlyphAtlas& atlas) {
  if (text.text.empty() || text.font_size <= 0) return true;
  const bool bold = text.font_style == engine::FontStyle::Bold ||
                    text.font_style == engine::FontStyle::BoldAndItalic;
  const bool italic = text.font_style == engine::FontStyle::Italic ||
                      text.font_style == engine::FontStyle::BoldAndItalic;
  const Font* font = bold && fonts.bold ? fonts.bold.get() : fonts.regular.get();
  if (!font) return true;
  // Relies on the null check above: with neither face loaded both pointers would be null and
  // compare equal.
  const int font_id = font == fonts.bold.get() ? 1 : 0;

  TextStyle style;
  style.size = static_cast<float>(text.font_size);
  style.alignment = text.alignment;
  style.line_spacing = text.line_spacing;
  style.wrap = text.wrap;
  const TextBlock& block = layout_of(&text, text.text, *font, style, item.rect);

  UiVertex common;
  set_colors(common, item.color, Color::clear());
  common.shape = static_cast<float>(UiShape::Glyph);
  // Only bold text drawn with the regular face is thickened; a real bold face already has its
  // weight.
  common.radius = bold && font_id == 0 ? kSyntheticBold : 0.0f;
  const float em = style.size;
  for (const PlacedGlyph& placed : block.glyphs) {
    const AtlasGlyph* g = atlas.glyph(*font, font_id, placed.codepoint);
    // Quads pushed so far stay in the batch, so the caller has to clear it before trying again.
    if (!g) return false;
    if (!g->ink) continue;
    const float x0 = placed.pen.x + g->left * em, x1 = placed.pen.x + g->right * em;
    const float y0 = placed.pen.y + g->bottom * em, y1 = placed.pen.y + g->top * em;
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {g->u0, g->u1, g->u1, g->u0}, vs[4] = {g->v0, g->v0, g->v1, g->v1};
    Corners c;
    for (int i = 0; i < 4; ++i) {
      // The lean is measured from the baseline: a corner 30 px above it moves 6 px right, and one
      // below it moves left. The atlas coordinates stay as they are, which slants the glyph.
      float lean = italic ? (ys[i] - placed.pen.y) * kItalicSlant : 0.0f;
      c.screen[i] = item.to_screen.apply({xs[i] + lean, ys[i]});
      c.uv[i] = {us[i], vs[i]};
    }
    push_quad(c, common);
  }
  return true;
}

bool UiBatch::add_sprite_glyph(const engine::UiDrawItem& item, const engine::Sprite& sprite,
                               const Rect& rect, Color tint, const FontSet& fonts,
                               GlyphAtlas& atlas) {
  const Font* font = fonts.regular.get();
  if (!font || tint.a <= 0) return true;
  const float em = std::max(0.0f, sprite.glyph_scale) * rect.height;
  if (em <= 0) return true;
  TextStyle style;
  style.size = em;
  style.wrap = false;
  // The empty box is enough since wrapping is off and the result is centred afterwards; keeping it
  // constant also means that resizing the widget matters only through the em size.
  const TextBlock& block = layout_of(item.graphic, sprite.glyph, *font, style, {0, 0, 0, 0});

  // Icons are centred on their ink, not on their advance box, so a symbol sits in the middle
  // of its shape whatever its bearings: one pass finds the ink, a second places the quads.
  const float pad = static_cast<float>(GlyphAtlas::kPadding) / GlyphAtlas::kEmPixels;
  auto quad_of = [&](const PlacedGlyph& placed, const AtlasGlyph* g) {
    return GlyphQuad{g,
                     placed.pen.x + g->left * em,
                     placed.pen.y + g->bottom * em,
                     placed.pen.x + g->right * em,
                     placed.pen.y + g->top * em,
                     placed.pen.y};
  };
  float lo_x = 1e30f, lo_y = 1e30f, hi_x = -1e30f, hi_y = -1e30f;
  bool any_ink = false;
  for (const PlacedGlyph& placed : block.glyphs) {
    const AtlasGlyph* g = atlas.glyph(*font, 0, placed.codepoint);
    if (!g) return false;
    if (!g->ink) continue;
    GlyphQuad q = quad_of(placed, g);
    // The quads include the atlas padding around the ink, so that margin is taken off to measure
    // the ink itself.
    lo_x = std::min(lo_x, q.x0 + pad * em);
    hi_x = std::max(hi_x, q.x1 - pad * em);
    lo_y = std::min(lo_y, q.y0 + pad * em);
    hi_y = std::max(hi_y, q.y1 - pad * em);
    any_ink = true;
  }
  // Without ink the limits still hold their starting values and have no meaningful centre.
  if (!any_ink) return true;
  const Vec2 centre = rect.center();
  const float dx = centre.x - (lo_x + hi_x) * 0.5f, dy = centre.y - (lo_y + hi_y) * 0.5f;

  UiVertex common;
  set_colors(common, tint, Color::clear());
  common.shape = static_cast<float>(UiShape::Glyph);
  for (const PlacedGlyph& placed : block.glyphs) {
    const AtlasGlyph* g = atlas.glyph(*font, 0, placed.codepoint);
    if (!g || !g->ink) continue;
    const GlyphQuad q = quad_of(placed, g);
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {q.glyph->u0, q.glyph->u1, q.glyph->u1, q.glyph->u0};
    const float vs[4] = {q.glyph->v0, q.glyph->v0, q.glyph->v1, q.glyph->v1};
    Corners c;
    for (int i = 0; i < 4; ++i) {
      c.screen[i] = item.to_screen.apply({xs[i] + dx, ys[i] + dy});
      c.uv[i] = {us[i], vs[i]};
    }
    push_quad(c, common);
  }
  return true;
}

std::optional<Rect> scroll_clip(const engine::Graphic& graphic) {
  std::optional<Rect> clip;
  // Climbs the whole parent chain, checking at each step whether the parent is a viewport for the
  // object just left. A graphic on the viewport itself is therefore not clipped by it.
  for (const engine::GameObject* go = &graphic.game_object(); go && go->parent();
       go = go->parent()) {
    const engine::GameObject* viewport = go->parent();
    auto* scroll = viewport->get_component<engine::ScrollRect>();
    // A viewport's other children are not its content and stay unclipped.
    if (!scroll || !scroll->content || &scroll->content->game_object() != go) continue;
    auto frame = engine::resolve_frame(*viewport);
    if (!frame) continue;
    Rect r = frame->to_screen.bounds(frame->rect);
    if (clip) {
      // Nested scroll views: what shows is what both show.
      Vec2 lo{std::fmax(r.x, clip->x), std::fmax(r.y, clip->y)};
      Vec2 hi{std::fmin(r.max().x, clip->max().x), std::fmin(r.max().y, clip->max().y)};
      // Views that do not overlap would give a negative size; raising the upper corner to the
      // lower one makes the clip empty instead.
      r = Rect::from_min_max(lo, {std::fmax(lo.x, hi.x), std::fmax(lo.y, hi.y)});
    }
    clip = r;
  }
  return clip;
}

void build_ui_batch(const std::vector<engine::UiDrawItem>& items, const FontSet& fonts,
                    GlyphAtlas& atlas, UiBatch& batch) {
  // The second attempt starts with an empty atlas, which then holds only the glyphs this draw list
  // uses.
  for (int attempt = 0; attempt < 2; ++attempt) {
    batch.clear();
    bool complete = true;
    for (const engine::UiDrawItem& item : items) {
      // Set for each item, including to none, so that a scroll view's clip does not carry over to
      // the next item.
      batch.set_clip(item.graphic ? scroll_clip(*item.graphic) : std::nullopt);
      if (!batch.add(item, fonts, atlas)) {
        complete = false;
        break;
      }
    }
    if (complete) return;
    // Emptying the atlas makes the coordinates in the quads already built stale, so the whole
    // batch is built again, not just the item that failed.
    atlas.clear();
  }
}

}  // namespace platform
