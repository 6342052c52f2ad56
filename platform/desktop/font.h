// Fonts for the UI: TrueType files read with stb_truetype, their metrics for layout, and a
// glyph atlas of signed-distance images, so one small bitmap per glyph draws crisp text at any
// size and the whole UI shares one texture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/text_layout.h"

namespace platform {

class Font final : public GlyphMetrics {
 public:
  // Null (and `error` set) when the file cannot be read or is not a font.
  static std::unique_ptr<Font> load(const std::filesystem::path& file, std::string& error);
  ~Font() override;

  float ascent() const override { return ascent_; }
  float descent() const override { return descent_; }
  float line_gap() const override { return line_gap_; }
  float advance(char32_t codepoint) const override;
  float kerning(char32_t left, char32_t right) const override;
  bool has_glyph(char32_t codepoint) const;

  // A glyph's signed-distance image at `em_pixels` per em, with `padding` pixels of distance
  // field around the outline: 128 on the edge, higher inside, falling by `128 / padding` per
  // pixel outside. `left` and `top` place the image's top-left corner relative to the pen, in
  // ems with y up. Glyphs without ink (a space) give an empty image.
  struct Sdf {
    int width = 0, height = 0;
    float left = 0, top = 0;
    std::vector<std::uint8_t> pixels;  // rows top first
  };
  Sdf render_sdf(char32_t codepoint, float em_pixels, int padding) const;

 private:
  struct Impl;
  Font();
  std::unique_ptr<Impl> impl_;
  float ascent_ = 0, descent_ = 0, line_gap_ = 0;
  mutable std::map<char32_t, float> advances_;
};

// Where a glyph sits in the atlas and how it covers the text, relative to the pen.
struct AtlasGlyph {
  bool ink = false;                                // false for blanks: nothing to draw
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;            // texture coordinates (v0 bottom)
  float left = 0, bottom = 0, right = 0, top = 0;  // ems, y up, padding included
};

class GlyphAtlas {
 public:
  static constexpr float kEmPixels = 48;
  static constexpr int kPadding = 6;

  explicit GlyphAtlas(int size = 1024);

  // The glyph of `font` (told apart by `font_id`), rendered on first use. Null when the atlas
  // is full; clear() and try again.
  const AtlasGlyph* glyph(const Font& font, int font_id, char32_t codepoint);
  void clear();

  int size() const { return size_; }
  // One byte per texel, rows bottom first, as GL uploads them.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Rows [dirty_begin, dirty_end) changed since mark_clean().
  bool dirty() const { return dirty_end_ > dirty_begin_; }
  int dirty_begin() const { return dirty_begin_; }
  int dirty_end() const { return dirty_end_; }
  void mark_clean() { dirty_begin_ = dirty_end_ = 0; }
  // Bumped by clear(): glyph places handed out before are no longer valid.
  int generation() const { return generation_; }
  std::size_t glyph_count() const { return glyphs_.size(); }

 private:
  int size_;
  std::vector<std::uint8_t> pixels_;
  std::map<std::pair<int, char32_t>, AtlasGlyph> glyphs_;
  int shelf_x_ = 1, shelf_y_ = 1, shelf_height_ = 0;
  int dirty_begin_ = 0, dirty_end_ = 0;
  int generation_ = 0;
};

// The fonts the UI draws with: a regular face and, when there is one, a bold face.
struct FontSet {
  std::unique_ptr<Font> regular;
  std::unique_ptr<Font> bold;
};

// Folders searched for font files, in order: $CREAK_FONT_DIR, "fonts" beside the running
// program (where the build copies them), the folder the build found them in, and the system's
// DejaVu folder.
std::vector<std::filesystem::path> font_search_path();

// Loads DejaVu Sans (and its bold face) from the search path. Problems are added to `notes`.
FontSet load_default_fonts(std::vector<std::string>& notes);

}  // namespace platform
