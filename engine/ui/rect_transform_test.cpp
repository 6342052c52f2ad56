/*
 * Checks layout from canvas scale to final pixels, comparing boxes and pivots with values worked
 * out by hand. The tests build small trees with the UiTest helpers, change anchors, transforms or
 * the screen, and read the result straight back without running a frame, which works because
 * frames are computed on demand. Unless a test sets another screen, the numbers assume 1920x1080,
 * where the canvas scale is 1.
 */
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/ui_test_support.h"

using namespace engine;

namespace {

class RectTransformTest : public engine::testing::UiTest {};

// Compares with a tolerance, as scales and rotations leave small float errors.
void expect_rect(const Rect& r, Rect want, float tolerance = 1e-3f) {
  EXPECT_NEAR(r.x, want.x, tolerance);
  EXPECT_NEAR(r.y, want.y, tolerance);
  EXPECT_NEAR(r.width, want.width, tolerance);
  EXPECT_NEAR(r.height, want.height, tolerance);
}

TEST_F(RectTransformTest, CanvasScaleFollowsTheScreen) {
  struct Case {
    int w, h;
    CanvasScaleMode mode;
    float match;
    float want;
  };
  // For 2400x1080 only the width differs, by 1.25, and a match of 0.5 takes half its logarithm,
  // hence the square root. The 0x0 row covers a screen without a size, which falls back to 1.
  const Case cases[] = {
      {1920, 1080, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1.0f},
      {960, 540, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 0.5f},
      {3840, 2160, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 2.0f},
      // Twice as wide and half as tall: width and height pull equally, logarithmically.
      {3840, 540, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1.0f},
      {3840, 540, CanvasScaleMode::ScaleWithScreenSize, 0.0f, 2.0f},
      {3840, 540, CanvasScaleMode::ScaleWithScreenSize, 1.0f, 0.5f},
      {2400, 1080, CanvasScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(1.25f)},
      {960, 540, CanvasScaleMode::ConstantPixelSize, 0.5f, 1.5f},
      {0, 0, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1.0f},
  };
  Canvas& c = make_canvas();
  // Set for all rows, though only the ConstantPixelSize one may show it; the others must ignore
  // it.
  c.scale_factor = 1.5f;
  for (const Case& k : cases) {
    c.scale_mode = k.mode;
    c.match_width_or_height = k.match;
    EXPECT_NEAR(c.scale_for(k.w, k.h), k.want, 1e-4f) << k.w << "x" << k.h << " match " << k.match;
  }
}

TEST_F(RectTransformTest, AnchorsPivotAndAnchoredPositionPlaceTheRect) {
  struct Case {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, size_delta, anchored;
    Rect want;  // on screen, pixels
  };
  // Screen pixels count from the bottom-left corner. The centred row starts at (1920 - 200) / 2 =
  // 860 and (1080 - 100) / 2 = 490, and the offset row moves that by (-450, 30) to (410, 520).
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {200, 100},
       {0, 0},
       {860, 490, 200, 100}},
      {"offset",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {200, 100},
       {-450, 30},
       {410, 520, 200, 100}},
      {"bottom-left corner, pivot at its corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {50, 40},
       {10, 20},
       {10, 20, 50, 40}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {50, 40}, {0, 0}, {1870, 1040, 50, 40}},
      {"stretched with 10 px margins",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {-20, -20},
       {0, 0},
       {10, 10, 1900, 1060}},
      {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {0, 1000, 1920, 80}},
  };
  Canvas& canvas = make_canvas();
  for (const Case& k : cases) {
    // Names the row in a failure, which would otherwise point only into expect_rect.
    SCOPED_TRACE(k.name);
    GameObject& go = make_widget(canvas, k.name, {}, {});
    auto& r = *go.get_component<RectTransform>();
    r.anchor_min = k.anchor_min;
    r.anchor_max = k.anchor_max;
    r.pivot = k.pivot;
    r.size_delta = k.size_delta;
    r.set_anchored_position(k.anchored);
    expect_rect(r.screen_rect(), k.want);
    // The anchored position must live in the Transform itself, or tweens of local X would not move
    // widgets.
    EXPECT_EQ(go.transform().local_position().x, k.anchored.x);
  }
}

TEST_F(RectTransformTest, ParentsScaleRotateAndOffsetTheirChildren) {
  Canvas& canvas = make_canvas();
  GameObject& panel = make_widget(canvas, "Panel", {100, 0}, {400, 200});
  GameObject& child =
      make_widget(*panel.get_component<RectTransform>(), "Child", {50, 0}, {20, 10});
  auto& r = *child.get_component<RectTransform>();
  // The panel's pivot is at (1060, 540) and the child's 50 further right, at (1110, 540); half of
  // 20x10 is taken off for the corner.
  expect_rect(r.screen_rect(), {1100, 535, 20, 10});

  // A tween of the panel's local scale scales the child about the panel's pivot.
  panel.transform().set_local_scale({2, 2, 1});
  // The offset of 50 doubles as well as the size, so the child's pivot moves to 1060 + 100 = 1160.
  expect_rect(r.screen_rect(), {1140, 530, 40, 20});
  EXPECT_NEAR(r.screen_position().x, 1160, 1e-3f);

  // Turned a quarter about z: the child's offset turns with it.
  panel.transform().set_local_scale({1, 1, 1});
  panel.transform().set_local_euler_angles({0, 0, 90});
  // The offset (50, 0) becomes (0, 50), which puts the pivot at (1060, 590), and the box around
  // the turned child is 10 wide and 20 high.
  expect_rect(r.screen_rect(), {1055, 580, 10, 20});
}

TEST_F(RectTransformTest, ObjectsWithoutRectTransformPassTheirParentsRectOn) {
  Canvas& canvas = make_canvas();
  GameObject& group = world.create_object("Group", &canvas.transform());
  group.transform().set_local_position({30, 0, 0});
  GameObject& child = world.create_object("Child", &group.transform());
  auto& r = child.add_component<RectTransform>();
  r.anchor_min = {0, 0};
  r.anchor_max = {0, 0};
  r.pivot = {0, 0};
  r.size_delta = {10, 10};
  // The group acts as the whole canvas shifted right by 30, so the child's bottom-left anchor
  // lands on (30, 0).
  expect_rect(r.screen_rect(), {30, 0, 10, 10});
}

TEST_F(RectTransformTest, PixelRectOfAnImageUnderAScaledCanvas) {
  world.screen() = {960, 540};
  Canvas& canvas = make_canvas();
  Image& image = make_image(canvas, "Marker", {101, -51}, {201, 101});
  // Half scale: centre (480 + 50.5, 270 - 25.5), size (100.5, 50.5); edges round to pixels.
  Rect r = image.pixel_rect();
  EXPECT_EQ(r, (Rect{480, 219, 101, 51}));
  // rect() stays in canvas units, so the screen's scale does not affect it.
  EXPECT_FLOAT_EQ(image.get_component<RectTransform>()->rect().width, 201);

  // The same image on a full-size screen is twice as large.
  world.screen() = {1920, 1080};
  // Here the edges fall on halves, which std::round takes away from zero: 960.5 to 1161.5 becomes
  // 961 to 1162, and 438.5 to 539.5 becomes 439 to 540.
  EXPECT_EQ(image.pixel_rect(), (Rect{961, 439, 201, 101}));

  // Off any canvas there is no screen rectangle.
  Image& loose = world.create_object("Loose").add_component<Image>();
  EXPECT_EQ(loose.pixel_rect(), Rect{});
}

TEST_F(RectTransformTest, SetScreenPositionPutsThePivotOnThePixel) {
  world.screen() = {960, 540};
  Canvas& canvas = make_canvas();
  GameObject& panel = make_widget(canvas, "Panel", {-200, 40}, {300, 300});
  panel.transform().set_local_scale({1.5f, 1.5f, 1});
  GameObject& marker = make_widget(*panel.get_component<RectTransform>(), "Marker", {}, {32, 32});
  auto& r = *marker.get_component<RectTransform>();
  // The marker starts at (380, 290), and one panel unit covers 0.5 * 1.5 = 0.75 pixels. Moving it
  // by (-343, 210) pixels therefore takes an offset of about (-457.33, 280), which fails if either
  // scale is left out.
  r.set_screen_position({37, 500});
  EXPECT_NEAR(r.screen_position().x, 37, 1e-3f);
  EXPECT_NEAR(r.screen_position().y, 500, 1e-3f);
}

}  // namespace
