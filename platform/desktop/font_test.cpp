/*
 * Tests fonts and the glyph atlas against the real DejaVu files, so the expected values are loose
 * bounds rather than exact metrics. One test runs the font cutter as a separate process and
 * compares its output with the whole font glyph by glyph. The atlas tests use small bitmaps to
 * reach the packing and overflow paths quickly.
 */
#include "platform/desktop/font.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

const Font& regular() {
  // Loaded once and shared by the tests, because reading the font for each would be slow.
  static FontSet set = [] {
    std::vector<std::string> notes;
    return load_default_fonts(notes);
  }();
  if (!set.regular) ADD_FAILURE() << "DejaVuSans.ttf is missing: install fonts-dejavu-core";
  return *set.regular;
}

TEST(Font, LoadsDejaVuWithSensibleMetrics) {
  const Font& f = regular();
  EXPECT_GT(f.ascent(), 0.7f);
  // Descent lies below the baseline, so it is negative.
  EXPECT_LT(f.descent(), -0.1f);
  EXPECT_GT(f.advance(U'W'), f.advance(U'i'));
  EXPECT_TRUE(f.has_glyph(U'A'));
  EXPECT_TRUE(f.has_glyph(U'\u2699'));   // the gear the menus use
  EXPECT_FALSE(f.has_glyph(U'\u4E00'));  // no CJK in DejaVu
}

TEST(Font, RefusesFilesThatAreNotFonts) {
  std::string error;
  EXPECT_FALSE(Font::load("/no/such/font.ttf", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  const creak_test::TempDir dir("creak-font");
  // A readable file with the right extension but the wrong content gets past the opening step and
  // has to be refused by the font check.
  const auto text = dir.write("not-a-font.ttf", "just some words, not a font\n");
  EXPECT_FALSE(Font::load(text.string(), error));
  EXPECT_NE(error.find("is not a TrueType font"), std::string::npos) << error;
}

TEST(Font, DistanceImagesAreFullInsideAndEmptyAtTheirBorder) {
  Font::Sdf sdf = regular().render_sdf(U'I', 48, 6);
  // Padding alone takes 6 pixels on each side, so more than 12 means there is ink.
  ASSERT_GT(sdf.width, 12);
  ASSERT_GT(sdf.height, 40);
  // The middle of the I's stem is well inside; the corners are padding.
  EXPECT_GT(sdf.pixels[(sdf.height / 2) * sdf.width + sdf.width / 2], 150);
  EXPECT_LT(sdf.pixels[0], 20);
  // Cap height plus the padding.
  EXPECT_GT(sdf.top, 0.75f);
  // The padding adds 6 / 48, or 0.125 em, above the letter.
  EXPECT_LT(sdf.top, 1.0f);
  EXPECT_EQ(regular().render_sdf(U' ', 48, 6).width, 0);
}

// The browser build ships the fonts cut down to the scripts the game shows: every kept glyph
// must come out of the cut font exactly as from the whole one, and the dropped ones not at all.
TEST(Font, TheBrowserBuildsCutFontDrawsKeptGlyphsAsTheWholeOne) {
#if !defined(CREAK_FONT_DIR) || !defined(CREAK_SUBSET_FONT)
  GTEST_SKIP() << "no system font or no font cutter in this build";
#else
  const creak_test::TempDir dir("creak-font-subset");
  const std::string whole = std::string(CREAK_FONT_DIR) + "/DejaVuSans.ttf";
  const std::string cut = (dir.path() / "cut.ttf").string();
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  const creak_test::Result r = creak_test::run("/usr/bin/python3", {CREAK_SUBSET_FONT, whole, cut});
  ASSERT_EQ(r.code, 0) << r.errors;
  std::string error;
  const auto full = Font::load(whole, error);
  const auto small = Font::load(cut, error);
  ASSERT_TRUE(full && small) << error;
  // Guards against a cutter that merely copies its input, which would pass every comparison below.
  EXPECT_LT(std::filesystem::file_size(cut), std::filesystem::file_size(whole) / 2);
  // Exact equality is meant: the line metrics must not shift, or text would be laid out
  // differently in the browser.
  EXPECT_EQ(small->ascent(), full->ascent());
  EXPECT_EQ(small->descent(), full->descent());
  // Covers plain and accented Latin, punctuation, signs, one Cyrillic and one Greek letter, the
  // menu symbols and the replacement character.
  const std::u32string kept =
      U" AWaioy09.,;!?()[]'\"-_\u00e9\u00eb\u00ed\u00b2\u00b5\u00d7\u20ac"
      U"\u2013\u2014\u2026\u2212\u0416\u03a9\u0142\u2699\u266a\uFFFD";
  for (char32_t c : kept) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    EXPECT_TRUE(small->has_glyph(c));
    EXPECT_EQ(small->advance(c), full->advance(c));
    // Bytes are compared as well as sizes, so a changed outline shows even when its box stays the
    // same.
    const Font::Sdf a = full->render_sdf(c, 32, 4), b = small->render_sdf(c, 32, 4);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.pixels == b.pixels);
    for (char32_t d : {U'A', U'V', U'T', U'o', U'.'})
      EXPECT_EQ(small->kerning(c, d), full->kerning(c, d));
  }
  // Hebrew and Arabic are not kept: the glyph is empty, so nothing is drawn for it.
  EXPECT_GT(full->render_sdf(U'\u05D0', 32, 4).width, 0);
  EXPECT_EQ(small->render_sdf(U'\u05D0', 32, 4).width, 0);
#endif
}

TEST(GlyphAtlas, KeepsEachGlyphOnceAndTellsFontsApart) {
  GlyphAtlas atlas(256);
  const AtlasGlyph* a = atlas.glyph(regular(), 0, U'A');
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->ink);
  EXPECT_TRUE(atlas.dirty());
  // The same pointer shows that the second call was answered from the map, not rendered again.
  EXPECT_EQ(atlas.glyph(regular(), 0, U'A'), a);
  // The same face under another id is a separate entry with its own place, since the key is the id
  // and the character.
  const AtlasGlyph* other = atlas.glyph(regular(), 1, U'A');
  ASSERT_TRUE(other);
  EXPECT_NE(other, a);
  EXPECT_NE(other->u0, a->u0);
  for (float t : {a->u0, a->u1, a->v0, a->v1}) {
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 1);
  }
  EXPECT_LT(a->u0, a->u1);
  EXPECT_LT(a->v0, a->v1);
  EXPECT_LT(a->bottom, 0);  // padding reaches below the baseline
  EXPECT_GT(a->top, 0.7f);
  // A blank gives an entry without ink, not null, which is kept for a full atlas.
  EXPECT_FALSE(atlas.glyph(regular(), 0, U' ')->ink);
}

TEST(GlyphAtlas, SaysWhenFullAndStartsOverWhenCleared) {
  GlyphAtlas atlas(128);
  int placed = 0;
  const AtlasGlyph* g = nullptr;
  // Stops at the first refusal, leaving g null for the check after the loop.
  for (char32_t c = U'A'; c <= U'Z'; ++c) {
    g = atlas.glyph(regular(), 0, c);
    if (!g) break;
    ++placed;
  }
  EXPECT_FALSE(g) << "26 letters at 48 px cannot fit in 128 x 128";
  EXPECT_GT(placed, 2);
  int generation = atlas.generation();
  atlas.clear();
  EXPECT_EQ(atlas.generation(), generation + 1);
  EXPECT_EQ(atlas.glyph_count(), 0u);
  // Room is available again at once, with no new atlas needed.
  EXPECT_TRUE(atlas.glyph(regular(), 0, U'Z'));
}

}  // namespace
}  // namespace platform
