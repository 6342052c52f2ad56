/*
 * Checks the three free translation functions with plain values, so no window or GLFW
 * initialisation is needed.
 */
#include "platform/desktop/glfw_input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

// Covers the ends of the letter and function-key ranges, keypad keys that share a name, and keys
// without one. GLFW_KEY_UNKNOWN is negative, so it falls below the ranges and reaches the default
// case.
TEST(GlfwInput, NamesKeysAsTheEngineDoes) {
  struct Case {
    int key;
    const char* name;
  } cases[] = {{GLFW_KEY_A, "A"},
               {GLFW_KEY_Z, "Z"},
               {GLFW_KEY_W, "W"},
               {GLFW_KEY_0, "0"},
               {GLFW_KEY_KP_7, "7"},
               {GLFW_KEY_ESCAPE, "Escape"},
               {GLFW_KEY_SPACE, "Space"},
               {GLFW_KEY_ENTER, "Enter"},
               {GLFW_KEY_KP_ENTER, "Enter"},
               {GLFW_KEY_BACKSPACE, "Backspace"},
               {GLFW_KEY_UP, "Up"},
               {GLFW_KEY_LEFT, "Left"},
               {GLFW_KEY_LEFT_SHIFT, "LeftShift"},
               {GLFW_KEY_RIGHT_ALT, "RightAlt"},
               {GLFW_KEY_F1, "F1"},
               {GLFW_KEY_F12, "F12"},
               {GLFW_KEY_PRINT_SCREEN, ""},
               {GLFW_KEY_UNKNOWN, ""}};
  // The key code is streamed so that a failure tells which row broke.
  for (const Case& c : cases) EXPECT_EQ(key_name(c.key), c.name) << c.key;
}

// The third row shows the flip alone: y 700 in a 720-high window becomes 20. The last adds scaling
// by two.
TEST(GlfwInput, WindowPositionsBecomePixelsWithYUp) {
  struct Case {
    double x, y;
    int ww, wh, fw, fh;
    engine::Vec2 px;
  } cases[] = {
      {0, 0, 1280, 720, 1280, 720, {0, 720}},
      {640, 360, 1280, 720, 1280, 720, {640, 360}},
      {100, 700, 1280, 720, 1280, 720, {100, 20}},
      {100, 100, 640, 360, 1280, 720, {200, 520}},  // a high-density screen
  };
  for (const Case& c : cases) {
    engine::Vec2 p = to_screen_pixels(c.x, c.y, c.ww, c.wh, c.fw, c.fh);
    EXPECT_FLOAT_EQ(p.x, c.px.x);
    EXPECT_FLOAT_EQ(p.y, c.px.y);
  }
}

// One code point for each encoded length, from one byte to four, then a surrogate, which must give
// nothing.
TEST(GlfwInput, TypedCodePointsBecomeUtf8) {
  EXPECT_EQ(utf8(U'a'), "a");
  EXPECT_EQ(utf8(U'\u00e9'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'\u266a'), "\xE2\x99\xAA");
  EXPECT_EQ(utf8(U'\U0001F512'), "\xF0\x9F\x94\x92");
  EXPECT_EQ(utf8(0xD800), "");
}

}  // namespace
}  // namespace platform
