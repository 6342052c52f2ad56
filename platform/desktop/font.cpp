/*
 * Loads TrueType fonts through stb_truetype, measures their glyphs in ems and packs their distance
 * images into one square bitmap. GlyphAtlas::glyph() asks a Font for an image the first time a
 * glyph is wanted and answers from its map afterwards. Changed rows are tracked so that the owner
 * can upload just those, then call mark_clean(). When glyph() returns null for lack of room,
 * clear() empties the bitmap and raises the generation.
 */
#include "platform/desktop/font.h"

#include <stb/stb_truetype.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

struct Font::Impl {
  // stbtt_fontinfo keeps a pointer into these bytes, so they must stay unchanged for as long as
  // info is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float em_scale = 1;  // font units to ems
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const fs::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->impl_->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto& data = font->impl_->data;
  // An empty file is turned away before stb reads its header. Index 0 is the first font when the
  // file is a collection.
  int offset = data.empty() ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font->impl_->info, data.data(), offset)) {
    error = file.string() + " is not a TrueType font";
    return nullptr;
  }
  // For a font of 2048 units per em this is 1/2048, so an advance of 1024 units becomes 0.5 em.
  font->impl_->em_scale = stbtt_ScaleForMappingEmToPixels(&font->impl_->info, 1.0f);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font->impl_->info, &ascent, &descent, &gap);
  font->ascent_ = ascent * font->impl_->em_scale;
  font->descent_ = descent * font->impl_->em_scale;
  font->line_gap_ = gap * font->impl_->em_scale;
  return font;
}

float Font::advance(char32_t codepoint) const {
  // The cache is written from a const method, so calls on one Font from several threads need a
  // lock.
  if (auto it = advances_.find(codepoint); it != advances_.end()) return it->second;
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(codepoint), &advance, &bearing);
  float em = advance * impl_->em_scale;
  advances_.emplace(codepoint, em);
  return em;
}

float Font::kerning(char32_t left, char32_t right) const {
  return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left),
                                       static_cast<int>(right)) *
         impl_->em_scale;
}

bool Font::has_glyph(char32_t codepoint) const {
  // Index 0 is the font's missing-glyph entry.
  return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

Font::Sdf Font::render_sdf(char32_t codepoint, float em_pixels, int padding) const {
  Sdf sdf;
  float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, em_pixels);
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // With padding 6 the value drops by about 21.3 per pixel and reaches 0 six pixels outside the
  // edge, just where the image ends.
  unsigned char* bitmap =
      stbtt_GetCodepointSDF(&impl_->info, scale, static_cast<int>(codepoint), padding, 128,
                            128.0f / static_cast<float>(padding), &w, &h, &xoff, &yoff);
  if (!bitmap) return sdf;
  sdf.width = w;
  sdf.height = h;
  sdf.left = static_cast<float>(xoff) / em_pixels;
  // stb counts y downwards from the baseline: an offset of -36 at 48 pixels per em becomes a top
  // of 0.75 em.
  sdf.top = static_cast<float>(-yoff) / em_pixels;
  sdf.pixels.assign(bitmap, bitmap + static_cast<std::size_t>(w) * h);
  stbtt_FreeSDF(bitmap, nullptr);
  return sdf;
}

GlyphAtlas::GlyphAtlas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size, 0) {}

void GlyphAtlas::clear() {
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  shelf_x_ = shelf_y_ = 1;
  shelf_height_ = 0;
  // All rows count as changed, so the next upload also wipes the old glyphs from the texture.
  dirty_begin_ = 0;
  dirty_end_ = size_;
  ++generation_;
}

const AtlasGlyph* GlyphAtlas::glyph(const Font& font, int font_id, char32_t codepoint) {
  auto key = std::make_pair(font_id, codepoint);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

  AtlasGlyph g;
  Font::Sdf sdf = font.render_sdf(codepoint, kEmPixels, kPadding);
  // Blanks skip the packing but are still stored below, with ink false, so they are rendered only
  // once.
  if (sdf.width > 0 && sdf.height > 0) {
    // Shelf packing, one texel of gap so that filtering never bleeds between glyphs.
    if (sdf.width + 2 > size_ || sdf.height + 2 > size_) return nullptr;
    // In a 1024 atlas with the shelf at x 1000, a glyph 30 wide needs 1031 and opens a new shelf
    // above the tallest glyph of this one.
    if (shelf_x_ + sdf.width + 1 > size_) {
      shelf_y_ += shelf_height_ + 1;
      shelf_x_ = 1;
      shelf_height_ = 0;
    }
    if (shelf_y_ + sdf.height + 1 > size_) return nullptr;
    const int x = shelf_x_, y = shelf_y_;
    // Rows are stored bottom first: the image's top row goes highest.
    for (int row = 0; row < sdf.height; ++row) {
      // For an image 3 rows high placed at y 1, row 0 lands on 3 and row 2 on 1.
      int dest_row = y + (sdf.height - 1 - row);
      std::copy_n(sdf.pixels.begin() + static_cast<std::ptrdiff_t>(row) * sdf.width, sdf.width,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(dest_row) * size_ + x);
    }
    // A clean range is 0 to 0, and taking the minimum with that would stretch every upload down to
    // row 0.
    dirty_begin_ = dirty() ? std::min(dirty_begin_, y) : y;
    dirty_end_ = std::max(dirty_end_, y + sdf.height);
    shelf_x_ += sdf.width + 1;
    shelf_height_ = std::max(shelf_height_, sdf.height);

    const float inv = 1.0f / static_cast<float>(size_);
    g.ink = true;
    g.u0 = x * inv;
    g.u1 = (x + sdf.width) * inv;
    g.v0 = y * inv;
    g.v1 = (y + sdf.height) * inv;
    g.left = sdf.left;
    g.top = sdf.top;
    g.right = sdf.left + sdf.width / kEmPixels;
    g.bottom = sdf.top - sdf.height / kEmPixels;
  }
  // Map entries do not move when others are added, so the pointer holds until clear().
  return &glyphs_.emplace(key, g).first->second;
}

std::vector<fs::path> font_search_path() {
  std::vector<fs::path> dirs;
  if (const char* env = std::getenv("CREAK_FONT_DIR"); env && *env) dirs.emplace_back(env);
  char exe[PATH_MAX];
  // readlink adds no terminator; the spare byte leaves room for the one written below.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    dirs.push_back(fs::path(exe).parent_path() / "fonts");
  }
#ifdef CREAK_FONT_DIR
  dirs.emplace_back(CREAK_FONT_DIR);
#endif
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  return dirs;
}

FontSet load_default_fonts(std::vector<std::string>& notes) {
  FontSet set;
  auto find = [&](const char* name) -> std::unique_ptr<Font> {
    std::error_code ec;
    for (const fs::path& dir : font_search_path()) {
      fs::path file = dir / name;
      if (!fs::exists(file, ec)) continue;
      std::string error;
      if (auto font = Font::load(file, error)) return font;
      // A file that exists but does not load is noted, and the search goes on to the next folder.
      notes.push_back(error);
    }
    return nullptr;
  };
  set.regular = find("DejaVuSans.ttf");
  if (!set.regular)
    notes.push_back("no DejaVuSans.ttf found (install fonts-dejavu-core); text is not drawn");
  // A missing bold face adds no note of its own and leaves the pointer null.
  set.bold = find("DejaVuSans-Bold.ttf");
  return set;
}

}  // namespace platform
