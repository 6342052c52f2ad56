/*
 * Checks path_inside against a table of plain, absolute and climbing names, then writes a tiny
 * image and reads it back to pin down channel order, row order and the added alpha.
 */
#include "platform/desktop/png.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(Png, TexturePathsStayInsideTheAssets) {
  const fs::path root = "/game/assets";
  struct Case {
    const char* file;
    bool inside;
  };
  const Case cases[] = {{"wood.png", true},
                        {"textures/wood.png", true},
                        {"./textures/wood.png", true},
                        {"", false},
                        {"/etc/passwd", false},
                        {"../secrets.png", false},
                        {"textures/../../x.png", false}};
  for (const Case& c : cases) {
    fs::path out;
    std::string error;
    EXPECT_EQ(path_inside(root, c.file, out, error), c.inside) << c.file;
    if (c.inside) {
      EXPECT_EQ(out, root / c.file);
    } else {
      EXPECT_FALSE(error.empty()) << c.file;
    }
  }
  // An empty root is refused even for a good name; joining with it would leave a path relative to
  // the working directory.
  fs::path out;
  std::string error;
  EXPECT_FALSE(path_inside({}, "wood.png", out, error)) << "no root, no file";
}

TEST(Png, ReadsBackAsRgbaWithRowsTopFirst) {
  const creak_test::TempDir dir("creak-png");
  fs::path file = dir / "two.png";
  // One column, red above blue: swapped rows, or red swapped with blue, would each change the
  // bytes read back.
  RgbImage image{1, 2, {255, 0, 0, 0, 0, 255}};
  std::string error;
  ASSERT_TRUE(write_png(file, image, error)) << error;
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(read_png_rgba(file, w, h, rgba, error)) << error;
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
  // The file holds RGB, so the reader fills in an alpha of 255.
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
  EXPECT_FALSE(read_png_rgba(dir / "missing.png", w, h, rgba, error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
}

}  // namespace
}  // namespace platform
