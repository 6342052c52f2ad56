/*
 * Checks the UTF-8 decoder and the text layout against numbers worked out by hand, then checks
 * shipped game data with a real font. The layout cases go through FakeMetrics, whose constant
 * advance and zero kerning make a line's width its character count times half the size. They use
 * style() to build the settings and line_text() to read a laid-out line back as a string. The last
 * test instead searches the scene JSON with find_in() and component_of(), and lays the objectives
 * out in the font that load_default_fonts() returns.
 */
#include "platform/desktop/text_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/desktop/font.h"
#include "tests/support/source_tree.h"

namespace platform {
namespace {

using engine::Rect;
using engine::TextAnchor;

// Every character half an em wide; ascent 0.8, descent -0.2, gap 0.2 (lines 1.2 em apart).
class FakeMetrics : public GlyphMetrics {
 public:
  float ascent() const override { return 0.8f; }
  float descent() const override { return -0.2f; }
  float line_gap() const override { return 0.2f; }
  float advance(char32_t) const override { return 0.5f; }
  // Zero kerning keeps widths a plain multiple of the advance, which the expected numbers below
  // rely on.
  float kerning(char32_t, char32_t) const override { return 0; }
};

// Rebuilds a line from its placed glyphs. Spaces are not placed, so "hi there" reads back as
// "hithere", and the narrowing to char limits this to ASCII text.
std::string line_text(const TextBlock& b, int line) {
  std::string s;
  for (const PlacedGlyph& g : b.glyphs)
    if (g.line == line) s += static_cast<char>(g.codepoint);
  return s;
}

// Leaves line_spacing at its default of 1; a test that needs another value sets it on the result.
TextStyle style(float size, TextAnchor a = TextAnchor::UpperLeft, bool wrap = true) {
  TextStyle s;
  s.size = size;
  s.alignment = a;
  s.wrap = wrap;
  return s;
}

// The expected strings pin one U+FFFD for each malformed byte, not one for each broken sequence:
// the two bytes of a cut-short character give two, and the three of a surrogate give three.
TEST(Utf8, DecodesAndReplacesWhatIsMalformed) {
  struct Case {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"Abc", U"Abc"},
      {"\xC3\xA9t\xC3\xA9", U"\u00e9t\u00e9"},
      {"\xE2\x99\xAA", U"\u266a"},
      {"\xF0\x9F\x94\x92", U"\U0001F512"},
      {"a\x80z", U"a\uFFFDz"},                  // stray continuation byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
      {"\xE2\x99", U"\uFFFD\uFFFD"},            // cut short
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(decode_utf8(c.in), c.out) << c.in;
}

// "hi there" is 8 characters, 40 px, and stays on one line; adding " you" would make 12
// characters, 60 px, which is over 52. An empty line between two newlines still counts as a line.
TEST(TextLayout, WrapsBetweenWordsAndKeepsWordsTooLongForALineWhole) {
  FakeMetrics m;
  // Size 10: 5 px a character, so the 52 px box holds 10 characters.
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"hello world again", {"hello", "world", "again"}},
      {"hi there you", {"hithere", "you"}},
      {"abcdefghijklmnop", {"abcdefghijklmnop"}},
      {"a abcdefghijklmnop b", {"a", "abcdefghijklmnop", "b"}},
      {"one\n\ntwo", {"one", "", "two"}},
      {"fits  exactly", {"fits", "exactly"}},
  };
  for (const Case& c : cases) {
    TextBlock b = layout_text(c.text, m, style(10), Rect{0, 0, 52, 100});
    // Must stop the test on a mismatch, because the loop below indexes c.lines by the layout's own
    // line count.
    ASSERT_EQ(b.lines, static_cast<int>(c.lines.size())) << c.text;
    for (int l = 0; l < b.lines; ++l) EXPECT_EQ(line_text(b, l), c.lines[l]) << c.text;
  }
}

TEST(TextLayout, WithoutWrappingLinesRunPastTheBox) {
  FakeMetrics m;
  TextBlock b = layout_text("hello world again", m, style(10, TextAnchor::UpperLeft, false),
                            Rect{0, 0, 52, 100});
  EXPECT_EQ(b.lines, 1);
  // 17 characters including the two spaces, at 5 px each, give 85 px, well past the 52 px box.
  EXPECT_FLOAT_EQ(b.width, 17 * 5);
}

// For the middle row, the box's centre is at 230, so a 10 px line has its top at 235 and its
// baseline 8 lower, at 227. For the lower row the baseline sits 2 above the bottom edge, at 202.
// Centred text starts at 100 + (100 - 10) / 2 = 145.
TEST(TextLayout, PlacesLinesByAlignment) {
  FakeMetrics m;
  const Rect box{100, 200, 100, 60};  // top edge at 260
  // "ab" is 10 px wide at size 10; one line is 10 px tall (ascent 8 + descent 2).
  struct Case {
    TextAnchor anchor;
    float x, baseline;
  } cases[] = {
      {TextAnchor::UpperLeft, 100, 252},    {TextAnchor::UpperCenter, 145, 252},
      {TextAnchor::UpperRight, 190, 252},   {TextAnchor::MiddleLeft, 100, 227},
      {TextAnchor::MiddleCenter, 145, 227}, {TextAnchor::LowerRight, 190, 202},
  };
  for (const Case& c : cases) {
    TextBlock b = layout_text("ab", m, style(10, c.anchor), box);
    ASSERT_EQ(b.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(b.glyphs[0].pen.x, c.x) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(b.glyphs[1].pen.x, c.x + 5) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(b.glyphs[0].pen.y, c.baseline) << static_cast<int>(c.anchor);
  }
}

TEST(TextLayout, LineSpacingSpreadsLinesAndTrailingSpacesDoNotShiftCentredText) {
  FakeMetrics m;
  TextStyle s = style(10, TextAnchor::UpperCenter);
  s.line_spacing = 2;
  TextBlock b = layout_text("ab   \ncd", m, s, Rect{0, 0, 100, 100});
  ASSERT_EQ(b.glyphs.size(), 4u);
  EXPECT_FLOAT_EQ(b.glyphs[0].pen.y - b.glyphs[2].pen.y, 24);  // 1.2 em × 2 × 10 px
  // Both lines start at 45. Were the three trailing spaces counted, the first would be 25 px wide
  // and start at 37.5.
  EXPECT_FLOAT_EQ(b.glyphs[0].pen.x, b.glyphs[2].pen.x);
  EXPECT_FLOAT_EQ(b.height, 10 + 24);
}

TEST(TextLayout, SpacesTakeRoomButDrawNothing) {
  FakeMetrics m;
  TextBlock b = layout_text("a b", m, style(10), Rect{0, 0, 100, 100});
  ASSERT_EQ(b.glyphs.size(), 2u);
  // The letter's own 5 px advance plus 5 px for the space.
  EXPECT_FLOAT_EQ(b.glyphs[1].pen.x - b.glyphs[0].pen.x, 10);
}

// The first object or component in a scene file that `match` accepts, searched depth first.
template <class Match>
const nlohmann::json* find_in(const nlohmann::json& j, const Match& match) {
  // Testing the node before its children makes an outer match win over one nested inside it.
  if (match(j)) return &j;
  // The type check also ends the recursion: iterating a JSON number, string or boolean yields the
  // value itself, so without it the search would never stop.
  if (j.is_object() || j.is_array())
    for (const auto& child : j)
      if (const nlohmann::json* found = find_in(child, match)) return found;
  return nullptr;
}

// Accepts null so that a failed find_in() can be passed straight in; the caller then checks the
// final pointers once.
const nlohmann::json* component_of(const nlohmann::json* object, const char* type) {
  if (!object) return nullptr;
  auto components = object->find("components");
  if (components == object->end()) return nullptr;
  for (const auto& c : *components)
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

// Every level's objective fits the objective card's text box in the font the game draws it in.
TEST(TextLayout, EveryLevelsObjectiveFitsItsCard) {
  const std::filesystem::path scenes = creak_test::content_dir() / "scenes";
  const auto ui = nlohmann::json::parse(std::ifstream(scenes / "gameplay_ui.json"));
  const auto gameplay = nlohmann::json::parse(std::ifstream(scenes / "gameplay.json"));
  // The is_object() test has to come first, because value() throws on anything that is not an
  // object.
  auto by_id = [](const char* id) {
    return [id](const nlohmann::json& j) { return j.is_object() && j.value("id", "") == id; };
  };
  const nlohmann::json* card =
      component_of(find_in(ui, by_id("ui_objective_card")), "RectTransform");
  const nlohmann::json* text_object = find_in(ui, by_id("ui_objective_text"));
  const nlohmann::json* text_rect = component_of(text_object, "RectTransform");
  const nlohmann::json* text = component_of(text_object, "Text");
  const nlohmann::json* objectives = find_in(gameplay, [](const nlohmann::json& j) {
    return j.is_object() && j.value("type", "") == "ObjectiveHandler";
  });
  ASSERT_TRUE(card && text_rect && text && objectives);

  std::vector<std::string> notes;
  FontSet fonts = load_default_fonts(notes);
  ASSERT_TRUE(fonts.regular) << "DejaVuSans.ttf is missing: install fonts-dejavu-core";
  // Adds the text's size_delta to the card's, which treats it as an offset from the card's size,
  // as for a rectangle stretched over its parent.
  const float width =
      (*card)["size_delta"][0].get<float>() + (*text_rect)["size_delta"][0].get<float>();
  const float height =
      (*card)["size_delta"][1].get<float>() + (*text_rect)["size_delta"][1].get<float>();
  TextStyle style;
  style.size = (*text)["font_size"].get<float>();
  const auto& descriptions = (*objectives)["ObjectiveDescriptions"];
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(descriptions.empty());
  for (const auto& d : descriptions) {
    const std::string line = d.get<std::string>();
    // Wrapping is on by default in TextStyle, so a long objective shows up as too much height, and
    // only a single overlong word can exceed the width.
    TextBlock block = layout_text(line, *fonts.regular, style, engine::Rect{0, 0, width, height});
    EXPECT_LE(block.height, height) << line;
    EXPECT_LE(block.width, width) << line;
  }
}

}  // namespace
}  // namespace platform
