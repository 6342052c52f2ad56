// Turns the UI's draw list into one vertex batch: every image, sprite shape, outline, fill and
// glyph becomes a quad whose fragment shader draws the shape from a distance function, so the
// whole UI is a single draw call over one glyph atlas. Building the batch needs no GL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/ui_system.h"
#include "platform/desktop/font.h"
#include "platform/desktop/text_layout.h"

namespace platform {

// What the UI shader draws for a quad.
enum class UiShape : int { Box = 0, Circle = 2, Triangle = 3, Glyph = 4 };

struct UiVertex {
  float x = 0, y = 0;                // screen pixels, origin bottom-left
  float local_x = 0, local_y = 0;    // shape space: pixels from the shape's centre, unrotated
  float half_x = 0, half_y = 0;      // the shape's half size in pixels
  float u = 0, v = 0;                // glyph atlas
  float r = 1, g = 1, b = 1, a = 1;  // fill
  float outline_r = 0, outline_g = 0, outline_b = 0, outline_a = 0;
  float shape = 0;    // UiShape
  float radius = 0;   // corner radius (boxes) or extra weight (glyphs), pixels / distance
  float outline = 0;  // outline width inside the edge, pixels
  float unused = 0;
  float fill_x = 0, fill_y = 0;  // radial fill: position around the fill centre, normalised
  float fill_start = 0;          // radians
  float fill_sweep = 7;          // signed radians; |sweep| >= 2 pi shows everything
  // Screen pixels outside this box are not drawn (a scroll view's viewport).
  float clip_x0 = -1e9f, clip_y0 = -1e9f, clip_x1 = 1e9f, clip_y1 = 1e9f;
};
static_assert(sizeof(UiVertex) == 28 * sizeof(float));

class UiBatch {
 public:
  void clear();
  // Adds one draw item. False when the atlas ran out of room for a glyph (the caller clears
  // the atlas and builds the batch again).
  bool add(const engine::UiDrawItem& item, const FontSet& fonts, GlyphAtlas& atlas);
  // Clips what is added from now on to a screen rectangle; none for the whole screen.
  void set_clip(std::optional<engine::Rect> clip) { clip_ = clip; }

  // How many texts were laid out since the batch was made: a text is laid out again only when
  // its string, font, size, alignment, spacing, wrapping or rectangle changed.
  std::uint64_t text_layouts() const { return text_layouts_; }
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  std::size_t quad_count() const { return vertices_.size() / 4; }

 private:
  struct Corners {
    engine::Vec2 screen[4];
    engine::Vec2 local[4];
    engine::Vec2 fill[4];
    engine::Vec2 uv[4];
  };
  void push_quad(const Corners& corners, const UiVertex& common);
  bool add_image(const engine::UiDrawItem& item, const engine::Image& image, const FontSet& fonts,
                 GlyphAtlas& atlas);
  bool add_text(const engine::UiDrawItem& item, const engine::Text& text, const FontSet& fonts,
                GlyphAtlas& atlas);
  bool add_sprite_glyph(const engine::UiDrawItem& item, const engine::Sprite& sprite,
                        const engine::Rect& rect, engine::Color tint, const FontSet& fonts,
                        GlyphAtlas& atlas);

  // The last layout of each text (and sprite glyph) drawn, with what it was made from. Texts
  // not drawn between two clears are forgotten.
  struct CachedLayout {
    std::string text;
    const Font* font = nullptr;
    TextStyle style;
    engine::Rect box;
    TextBlock block;
    std::uint64_t used = 0;
  };
  // `owner` is the graphic the text belongs to (a Text, or an Image with a glyph sprite).
  const TextBlock& layout_of(const void* owner, std::string_view text, const Font& font,
                             const TextStyle& style, const engine::Rect& box);

  std::vector<UiVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::optional<engine::Rect> clip_;
  std::unordered_map<const void*, CachedLayout> layouts_;
  std::uint64_t generation_ = 0;
  std::uint64_t text_layouts_ = 0;
};

// The screen rectangle a graphic is clipped to: the viewport of the scroll view whose content
// it is in (the viewport being the content's parent, which carries the ScrollRect), or nothing
// for a graphic outside any scroll view.
std::optional<engine::Rect> scroll_clip(const engine::Graphic& graphic);

// Builds the batch for a whole draw list, clipping what lies in scroll views, and clearing the
// atlas and starting over once if it fills up on the way.
void build_ui_batch(const std::vector<engine::UiDrawItem>& items, const FontSet& fonts,
                    GlyphAtlas& atlas, UiBatch& batch);

// The part of an image's rectangle (as fractions, 0..1) a horizontal or vertical fill shows;
// the whole rectangle for other images.
struct FillCrop {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};
FillCrop fill_crop(const engine::Image& image);

// The centre (as fractions of the rectangle), the extent that normalises distances from it,
// the start angle and the signed sweep of a radial fill. Angles are counter-clockwise from +x.
struct RadialFill {
  float centre_x = 0.5f, centre_y = 0.5f;
  float extent_x = 0.5f, extent_y = 0.5f;
  float start = 0;
  float sweep = 7;  // |sweep| >= 2 pi: not clipped
};
RadialFill radial_fill(const engine::Image& image);

// Whether a point of the rectangle (fractions, 0..1) is shown by the image's fill; the CPU
// twin of the shader's test, so that tests can state what a fill shows.
bool fill_shows(const engine::Image& image, float u, float v);

}  // namespace platform
