// Lays text out in a widget's rectangle: UTF-8 decoding, line breaks at newlines and (when
// wrapping) between words, alignment, and line spacing. It works on a font's metrics alone, so
// it is the same for every renderer and can be checked without one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/rect.h"

namespace platform {

// What layout needs to know about a font, in pixels at a size of 1 em (scaled linearly).
class GlyphMetrics {
 public:
  virtual ~GlyphMetrics() = default;
  virtual float ascent() const = 0;    // above the baseline, positive
  virtual float descent() const = 0;   // below the baseline, negative
  virtual float line_gap() const = 0;  // between one line's descent and the next one's ascent
  virtual float advance(char32_t codepoint) const = 0;
  virtual float kerning(char32_t left, char32_t right) const = 0;
};

struct PlacedGlyph {
  char32_t codepoint = 0;
  engine::Vec2 pen;  // where the glyph's origin sits on its baseline, in the box's space
  int line = 0;
};

struct TextBlock {
  std::vector<PlacedGlyph> glyphs;  // spaces and line breaks are left out
  int lines = 0;
  float width = 0;   // of the widest line
  float height = 0;  // from the first line's top to the last line's bottom
};

struct TextStyle {
  float size = 14;  // the em size in pixels
  engine::TextAnchor alignment = engine::TextAnchor::UpperLeft;
  float line_spacing = 1;
  bool wrap = true;
};

// Decodes UTF-8; malformed bytes come out as U+FFFD.
std::u32string decode_utf8(std::string_view text);

// Lays `text` out inside `box` (y up). Lines that do not fit run past the box, and so does a
// single word wider than the box, so nothing the game writes is silently lost.
TextBlock layout_text(std::string_view text, const GlyphMetrics& metrics, const TextStyle& style,
                      const engine::Rect& box);

}  // namespace platform
