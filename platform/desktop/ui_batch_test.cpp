/*
 * Builds batches from hand-made draw items and compares the vertices with expected positions,
 * colours, shapes and fills. UiBatchTest supplies a world to create graphics in, an atlas, and a
 * standard 200 × 100 widget from item(); build() makes a fresh batch, and bounds() reads one quad
 * back as a rectangle. The caching and full-atlas tests call build_ui_batch() on a batch of their
 * own, because they depend on what it keeps between frames. ScrollClip at the end uses a real
 * canvas and the UI system's draw list to check clipping.
 */
#include "platform/desktop/ui_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_layout.h"
#include "engine/ui/ui_test_support.h"

namespace platform {
namespace {

using engine::Color;
using engine::FillMethod;
using engine::Image;
using engine::ImageType;
using engine::Rect;
using engine::SpriteShape;
using engine::Vec2;

const FontSet& fonts() {
  // Loaded once and shared by the tests; the layout cache compares fonts by address, so the set
  // must also stay in one place.
  static FontSet set = [] {
    std::vector<std::string> notes;
    return load_default_fonts(notes);
  }();
  return set;
}

class UiBatchTest : public ::testing::Test {
 protected:
  template <class G>
  G& graphic() {
    return world.create_object("widget").add_component<G>();
  }
  // A 200 × 100 widget with its lower-left corner at (50, 20) on screen, one pixel a unit.
  engine::UiDrawItem item(const engine::Graphic& g, Color color = Color::white()) {
    // The rectangle is centred on the widget's origin, so the translation to (150, 70) puts its
    // corners at (50, 20) and (250, 120).
    engine::UiDrawItem i;
    i.graphic = &g;
    i.to_screen = engine::Affine2::translation({150, 70});
    i.rect = Rect{-100, -50, 200, 100};
    i.color = color;
    return i;
  }
  // Each call starts with an empty layout cache, while the atlas is the fixture's and keeps its
  // glyphs between calls.
  UiBatch build(std::vector<engine::UiDrawItem> items) {
    UiBatch b;
    build_ui_batch(items, fonts(), atlas, b);
    return b;
  }
  // Relies on each quad owning four consecutive vertices, so quad 1 starts at vertex 4.
  static Rect bounds(const UiBatch& b, std::size_t quad) {
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (std::size_t k = 0; k < 4; ++k) {
      const UiVertex& v = b.vertices()[quad * 4 + k];
      lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y)};
      hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y)};
    }
    return Rect::from_min_max(lo, hi);
  }

  // Owns the graphics that draw items point to, so they live until the test ends.
  engine::World world;
  GlyphAtlas atlas{512};
};

TEST_F(UiBatchTest, APlainImageIsOneBoxInItsColour) {
  Image& image = graphic<Image>();
  UiBatch b = build({item(image, {0.2f, 0.4f, 0.6f, 0.5f})});
  ASSERT_EQ(b.quad_count(), 1u);
  EXPECT_EQ(b.indices().size(), 6u);
  EXPECT_EQ(bounds(b, 0), (Rect{50, 20, 200, 100}));
  const UiVertex& v = b.vertices()[0];
  EXPECT_EQ(v.shape, static_cast<float>(UiShape::Box));
  EXPECT_FLOAT_EQ(v.b, 0.6f);
  EXPECT_FLOAT_EQ(v.a, 0.5f);
  EXPECT_FLOAT_EQ(v.half_x, 100);
  EXPECT_FLOAT_EQ(v.half_y, 50);
  // A sweep of at least a full turn means that no radial clipping applies to a plain image.
  EXPECT_GE(std::fabs(v.fill_sweep), 6.2832f);
}

// A quarter of the 200 × 100 widget is 50 px wide or 25 px tall. From the far side it starts at 50
// + 150 = 200 or at 20 + 75 = 95.
TEST_F(UiBatchTest, LinearFillsCropTheQuadFromTheirOrigin) {
  struct Case {
    FillMethod method;
    int origin;
    Rect shown;
  } cases[] = {
      {FillMethod::Horizontal, 0, {50, 20, 50, 100}},
      {FillMethod::Horizontal, 1, {200, 20, 50, 100}},
      {FillMethod::Vertical, 0, {50, 20, 200, 25}},
      {FillMethod::Vertical, 1, {50, 95, 200, 25}},
  };
  for (const Case& c : cases) {
    Image& image = graphic<Image>();
    image.image_type = ImageType::Filled;
    image.fill_method = c.method;
    image.fill_origin = c.origin;
    image.set_fill_amount(0.25f);
    UiBatch b = build({item(image)});
    ASSERT_EQ(b.quad_count(), 1u);
    EXPECT_EQ(bounds(b, 0), c.shown) << static_cast<int>(c.method) << " " << c.origin;
    // The shape keeps its full size: the crop cuts it, it does not squash it.
    EXPECT_FLOAT_EQ(b.vertices()[0].half_x, 100);
  }
}

TEST_F(UiBatchTest, AnEmptyFillDrawsNothing) {
  Image& image = graphic<Image>();
  image.image_type = ImageType::Filled;
  image.fill_method = FillMethod::Radial360;
  // The other settings would show something, so the zero amount alone is what empties the batch.
  image.set_fill_amount(0);
  EXPECT_EQ(build({item(image)}).quad_count(), 0u);
}

TEST_F(UiBatchTest, RadialFillsShowTheSweptPartFromTheirOrigin) {
  // Fractions of the rectangle, with u running from the left and v from the bottom.
  struct Point {
    float u, v;
    bool shown;
  };
  // The half turned from the left edge's origin works like this: clockwise it starts at 90 degrees
  // and sweeps -90. The point (0.6, 0.8) normalises to (0.6, 0.6), at 45 degrees, and shows; (0.6,
  // 0.2) lies at -45, 135 past the start, and is hidden.
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    std::vector<Point> points;
  } cases[] = {
      // From the bottom, clockwise: a quarter is the lower-left quadrant.
      {FillMethod::Radial360,
       0,
       true,
       0.25f,
       {{0.25f, 0.25f, true}, {0.75f, 0.25f, false}, {0.25f, 0.75f, false}}},
      {FillMethod::Radial360, 0, false, 0.25f, {{0.75f, 0.25f, true}, {0.25f, 0.25f, false}}},
      {FillMethod::Radial360, 2, true, 0.5f, {{0.75f, 0.6f, true}, {0.25f, 0.6f, false}}},
      // Around the bottom-left corner, clockwise from the left edge.
      {FillMethod::Radial90, 0, true, 0.5f, {{0.2f, 0.8f, true}, {0.8f, 0.2f, false}}},
      {FillMethod::Radial90, 0, false, 0.5f, {{0.8f, 0.2f, true}, {0.2f, 0.8f, false}}},
      {FillMethod::Radial90, 2, true, 0.5f, {{0.8f, 0.2f, true}, {0.2f, 0.8f, false}}},
      // Around the middle of the bottom edge, clockwise from the left.
      {FillMethod::Radial180, 0, true, 0.5f, {{0.2f, 0.3f, true}, {0.8f, 0.3f, false}}},
      {FillMethod::Radial180, 1, true, 0.5f, {{0.6f, 0.8f, true}, {0.6f, 0.2f, false}}},
      {FillMethod::Radial360, 0, true, 1.0f, {{0.9f, 0.1f, true}, {0.5f, 0.9f, true}}},
  };
  for (const Case& c : cases) {
    Image& image = graphic<Image>();
    image.image_type = ImageType::Filled;
    image.fill_method = c.method;
    image.fill_origin = c.origin;
    image.fill_clockwise = c.clockwise;
    image.set_fill_amount(c.amount);
    for (const Point& p : c.points)
      EXPECT_EQ(fill_shows(image, p.u, p.v), p.shown)
          << static_cast<int>(c.method) << " origin " << c.origin << " cw " << c.clockwise << " at "
          << p.u << "," << p.v;

    // The quad carries the same fill the CPU test uses.
    UiBatch b = build({item(image)});
    ASSERT_EQ(b.quad_count(), 1u);
    RadialFill f = radial_fill(image);
    EXPECT_FLOAT_EQ(b.vertices()[0].fill_start, f.start);
    EXPECT_FLOAT_EQ(b.vertices()[0].fill_sweep, f.sweep);
    // Vertex 0 is the lower-left corner, where u is 0, and vertex 2 the upper-right one, where v
    // is 1.
    EXPECT_FLOAT_EQ(b.vertices()[0].fill_x, (0 - f.centre_x) / f.extent_x);
    EXPECT_FLOAT_EQ(b.vertices()[2].fill_y, (1 - f.centre_y) / f.extent_y);
  }
}

// The item's colour and the sprite's each halve a different channel, so red and green both come
// out at 0.5 only if the two are multiplied. The shorter side is 100 px, which makes a corner
// radius of 0.25 into 25 px, and only the rounded shape uses it.
TEST_F(UiBatchTest, SpritesGiveTheirShapeOutlineAndTintedColours) {
  struct Case {
    SpriteShape shape;
    UiShape drawn;
    float radius;
  } cases[] = {{SpriteShape::Rect, UiShape::Box, 0},
               {SpriteShape::RoundedRect, UiShape::Box, 25},
               {SpriteShape::Circle, UiShape::Circle, 0},
               {SpriteShape::Triangle, UiShape::Triangle, 0}};
  for (const Case& c : cases) {
    engine::Sprite sprite;
    sprite.shape = c.shape;
    sprite.corner_radius = 0.25f;
    sprite.color = {1, 0.5f, 1, 1};
    sprite.outline_width = 0.1f;
    sprite.outline_color = {0, 0, 1, 1};
    Image& image = graphic<Image>();
    image.sprite = &sprite;
    UiBatch b = build({item(image, {0.5f, 1, 1, 1})});
    ASSERT_EQ(b.quad_count(), 1u);
    const UiVertex& v = b.vertices()[0];
    EXPECT_EQ(v.shape, static_cast<float>(c.drawn));
    EXPECT_FLOAT_EQ(v.radius, c.radius);
    EXPECT_FLOAT_EQ(v.outline, 10);  // a tenth of the shorter side
    EXPECT_FLOAT_EQ(v.r, 0.5f);
    EXPECT_FLOAT_EQ(v.g, 0.5f);
    EXPECT_FLOAT_EQ(v.outline_b, 1);
    EXPECT_FLOAT_EQ(v.outline_r, 0);
  }
}

// The override is half as wide as it is tall, so at the full height of 100 it is 50 wide and
// starts at 50 + 75 = 125. The other sprite's 4:1 aspect would give a 200 × 50 box.
TEST_F(UiBatchTest, OverrideSpritesWinAndPreservedAspectsFitTheBox) {
  engine::Sprite wide, tall;
  wide.native_size = {400, 100};
  tall.shape = SpriteShape::Circle;
  tall.native_size = {50, 100};
  Image& image = graphic<Image>();
  image.sprite = &wide;
  image.override_sprite = &tall;
  image.preserve_aspect = true;
  UiBatch b = build({item(image)});
  ASSERT_EQ(b.quad_count(), 1u);
  EXPECT_EQ(b.vertices()[0].shape, static_cast<float>(UiShape::Circle));
  EXPECT_EQ(bounds(b, 0), (Rect{125, 20, 50, 100}));
}

TEST_F(UiBatchTest, ATurnedTriangleTurnsInShapeSpace) {
  engine::Sprite arrow;
  arrow.shape = SpriteShape::Triangle;
  arrow.rotation = 90;  // pointing left
  Image& image = graphic<Image>();
  image.sprite = &arrow;
  UiBatch b = build({item(image)});
  ASSERT_EQ(b.quad_count(), 1u);
  // The quad's left edge is, in the shape's own space, towards its tip (+y).
  const UiVertex& lower_left = b.vertices()[0];
  // The lower-left corner is at (-100, -50) from the centre. Turning it back by 90 degrees gives
  // (-50, 100); the tolerance covers the rounding of the cosine and sine.
  EXPECT_NEAR(lower_left.local_x, -50, 1e-3);
  EXPECT_NEAR(lower_left.local_y, 100, 1e-3);
}

TEST_F(UiBatchTest, TextBecomesGlyphQuadsAndStylesShowInThem) {
  ASSERT_TRUE(fonts().regular);
  auto& text = graphic<engine::Text>();
  text.text = "Hi there";
  text.font_size = 40;
  text.alignment = engine::TextAnchor::MiddleCenter;
  UiBatch plain = build({item(text, {1, 0, 0, 1})});
  // Stops here on a mismatch, since quad 6 is read below as the last letter.
  ASSERT_EQ(plain.quad_count(), 7u);  // the space has no ink
  for (const UiVertex& v : plain.vertices()) {
    EXPECT_EQ(v.shape, static_cast<float>(UiShape::Glyph));
    EXPECT_EQ(v.r, 1);
    EXPECT_EQ(v.g, 0);
  }
  Rect first = bounds(plain, 0), last = bounds(plain, 6);
  EXPECT_LT(first.x, last.x);
  // The tolerance leaves room for side bearings and atlas padding, which quad bounds include and
  // the centred advance width does not.
  EXPECT_NEAR((first.x + last.max().x) * 0.5f, 150, 12);  // centred on the widget

  text.font_style = engine::FontStyle::Italic;
  UiBatch italic = build({item(text)});
  ASSERT_EQ(italic.quad_count(), 7u);
  // Top corners lean right of the bottom ones.
  EXPECT_GT(italic.vertices()[3].x, italic.vertices()[0].x + 3);

  text.font_style = engine::FontStyle::Bold;
  UiBatch bold = build({item(text)});
  ASSERT_EQ(bold.quad_count(), 7u);
  // The expected weight depends on the machine: 0 where a bold face was loaded, 0.07 where the
  // regular face is thickened to stand in for it.
  EXPECT_EQ(bold.vertices()[0].radius, fonts().bold ? 0.0f : 0.07f);
  if (fonts().bold) {
    // A separate bold face brings its own glyph shapes and advances, so the last letter ends
    // somewhere else.
    EXPECT_NE(bounds(bold, 6).max().x, last.max().x);
  }
}

// One batch over several frames: an unchanged text keeps its layout, and each thing a layout
// depends on lays it out again, with the glyphs where the new layout puts them.
TEST_F(UiBatchTest, TextIsLaidOutAgainOnlyWhenItChanges) {
  ASSERT_TRUE(fonts().regular);
  auto& text = graphic<engine::Text>();
  text.text = "Play";
  text.font_size = 30;
  UiBatch b;
  // Draws into the same batch each time, which lets its cached layouts carry over; build() would
  // start without them.
  auto frame = [&](const engine::UiDrawItem& i) { build_ui_batch({i}, fonts(), atlas, b); };
  frame(item(text));
  ASSERT_EQ(b.text_layouts(), 1u);
  const float first_x = b.vertices()[0].x;
  for (int i = 0; i < 3; ++i) frame(item(text));
  EXPECT_EQ(b.text_layouts(), 1u) << "nothing changed";
  EXPECT_EQ(b.vertices()[0].x, first_x);
  EXPECT_EQ(b.quad_count(), 4u);

  // A change edits either the Text, captured by reference, or the draw item passed in, since the
  // rectangle belongs to the item.
  struct Change {
    const char* what;
    std::function<void(engine::UiDrawItem&)> apply;
  };
  const std::vector<Change> changes = {
      {"string", [&](engine::UiDrawItem&) { text.text = "Quit!"; }},
      {"size", [&](engine::UiDrawItem&) { text.font_size = 40; }},
      {"alignment", [&](engine::UiDrawItem&) { text.alignment = engine::TextAnchor::UpperRight; }},
      {"wrapping", [&](engine::UiDrawItem&) { text.wrap = false; }},
      {"line spacing", [&](engine::UiDrawItem&) { text.line_spacing = 2; }},
      {"rectangle", [&](engine::UiDrawItem& i) { i.rect.width = 300; }},
  };
  std::uint64_t layouts = b.text_layouts();
  engine::UiDrawItem current = item(text);
  // The changes pile up, each starting from the state the previous one left. The count must rise
  // by one even where no glyph moves, as with line spacing on a single line of text.
  for (const Change& c : changes) {
    c.apply(current);
    frame(current);
    EXPECT_EQ(b.text_layouts(), ++layouts) << c.what;
    // Drawing the same state again shows that the new layout replaced the old one in the cache.
    frame(current);
    EXPECT_EQ(b.text_layouts(), layouts) << c.what << ", drawn again";
  }
  // The cached layout is the one a fresh batch makes.
  UiBatch fresh = build({current});
  ASSERT_EQ(fresh.quad_count(), b.quad_count());
  // Compared for exact equality: both batches run the same arithmetic on the same input, so a
  // leftover from an earlier layout would show as a difference.
  for (std::size_t v = 0; v < fresh.vertices().size(); ++v) {
    EXPECT_EQ(fresh.vertices()[v].x, b.vertices()[v].x);
    EXPECT_EQ(fresh.vertices()[v].y, b.vertices()[v].y);
  }
  // A moved widget reuses the layout: it lives in the widget's own space.
  engine::UiDrawItem moved = current;
  moved.to_screen = engine::Affine2::translation({400, 300});
  frame(moved);
  EXPECT_EQ(b.text_layouts(), layouts);
  // The widget moves from x = 150 to x = 400, and the cached glyphs follow through to_screen
  // alone.
  EXPECT_NEAR(b.vertices()[0].x - fresh.vertices()[0].x, 250, 1e-3f);
}

TEST_F(UiBatchTest, ASpritesGlyphSitsInTheMiddleOfItsShape) {
  ASSERT_TRUE(fonts().regular);
  engine::Sprite gear;
  gear.shape = SpriteShape::Circle;
  gear.glyph = "\xE2\x9A\x99";
  gear.glyph_color = {0, 1, 0, 1};
  Image& image = graphic<Image>();
  image.sprite = &gear;
  UiBatch b = build({item(image, {1, 1, 1, 0.5f})});
  // The circle comes first and its glyph second, so the glyph's vertices start at index 4.
  ASSERT_EQ(b.quad_count(), 2u);
  const UiVertex& g = b.vertices()[4];
  EXPECT_EQ(g.shape, static_cast<float>(UiShape::Glyph));
  EXPECT_EQ(g.g, 1);
  // The item's alpha of 0.5 multiplies the glyph colour's 1, fading the icon with its shape.
  EXPECT_EQ(g.a, 0.5f);
  Rect r = bounds(b, 1);
  // Quad bounds include the atlas padding, which is the same on both sides and so does not move
  // the centre.
  EXPECT_NEAR(r.center().x, 150, 2);
  EXPECT_NEAR(r.center().y, 70, 2);
}

TEST_F(UiBatchTest, AFullAtlasIsClearedAndTheBatchBuiltAgain) {
  ASSERT_TRUE(fonts().regular);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  GlyphAtlas small(256);
  std::size_t capacity = 0;
  // Measures how many different letters the small atlas takes, so the test does not depend on the
  // font's glyph sizes.
  while (capacity < letters.size() &&
         small.glyph(*fonts().regular, 0, static_cast<char32_t>(letters[capacity])))
    ++capacity;
  // Above 4, twice (capacity - 2) exceeds the capacity, so the two texts cannot share the atlas:
  // at 6, each has 4 letters and together they need 8.
  ASSERT_GT(capacity, 5u);
  // Keeps the two substrings full length and free of shared letters.
  ASSERT_LE(2 * (capacity - 2), letters.size());
  // Removes the letters used for measuring, so that the first text starts with an empty atlas.
  small.clear();

  // Two texts that each fit but not together: the second frame starts the atlas over.
  auto& text = graphic<engine::Text>();
  text.font_size = 20;
  text.wrap = false;
  text.text = letters.substr(0, capacity - 2);
  UiBatch b;
  build_ui_batch({item(text)}, fonts(), small, b);
  EXPECT_EQ(b.quad_count(), capacity - 2);
  int generation = small.generation();
  text.text = letters.substr(capacity - 2, capacity - 2);
  build_ui_batch({item(text)}, fonts(), small, b);
  EXPECT_EQ(b.quad_count(), capacity - 2);
  // One step up means that the atlas was cleared once during the second frame and the retry
  // succeeded.
  EXPECT_EQ(small.generation(), generation + 1);
  // Only the second text's letters remain; those of the first went with the clear.
  EXPECT_EQ(small.glyph_count(), capacity - 2);
}

// Covers three separate ways to draw nothing: a transparent image, a transparent text, and an
// opaque image whose sprite has no shape.
TEST_F(UiBatchTest, InvisibleItemsAddNothing) {
  Image& image = graphic<Image>();
  auto& text = graphic<engine::Text>();
  text.text = "gone";
  engine::Sprite none;
  none.shape = SpriteShape::None;
  Image& blank = graphic<Image>();
  blank.sprite = &none;
  EXPECT_EQ(
      build({item(image, Color::clear()), item(text, {1, 1, 1, 0}), item(blank)}).quad_count(), 0u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

class ScrollClip : public engine::testing::UiTest {};

TEST_F(ScrollClip, WhatLiesInAScrollViewsContentIsClippedToItsViewport) {
  engine::Canvas& canvas = make_canvas();
  engine::GameObject& viewport = make_widget(canvas, "Viewport", {0, 0}, {300, 400});
  // The content has no height, yet its row must still show: the clip comes from the viewport's
  // rectangle, not the content's.
  engine::GameObject& content =
      make_widget(*viewport.get_component<engine::RectTransform>(), "Content", {0, 0}, {300, 0});
  viewport.add_component<engine::ScrollRect>().content =
      content.get_component<engine::RectTransform>();
  Image& row =
      make_image(*content.get_component<engine::RectTransform>(), "Row", {0, 300}, {300, 100});
  Image& outside = make_image(canvas, "Title", {0, 450}, {300, 50});
  Image& frame = viewport.add_component<Image>();

  auto clip = scroll_clip(row);
  ASSERT_TRUE(clip);
  // The 300 × 400 viewport is centred at (960, 540) on the screen, which puts its lower-left
  // corner at (810, 340).
  EXPECT_EQ(*clip, (Rect{810, 340, 300, 400}));
  EXPECT_FALSE(scroll_clip(outside));
  EXPECT_FALSE(scroll_clip(frame));  // the viewport's own picture is not inside itself

  std::vector<engine::UiDrawItem> items;
  // Uses the system's own draw list, so this also covers build_ui_batch() setting and dropping the
  // clip between items.
  world.system<engine::UiSystem>().draw_list(items);
  UiBatch batch;
  GlyphAtlas atlas(64);
  build_ui_batch(items, fonts(), atlas, batch);
  // One quad each for the title, the viewport's own image and the row.
  ASSERT_EQ(batch.quad_count(), 3u);
  int clipped = 0;
  for (const UiVertex& v : batch.vertices())
    if (v.clip_x0 == 810 && v.clip_y1 == 740) ++clipped;
  // The four vertices of the row's quad; the top of its clip is 340 + 400 = 740. More would mean
  // that the clip had leaked onto another image.
  EXPECT_EQ(clipped, 4);
}

}  // namespace
}  // namespace platform
