// Measuring regions of a window screenshot: boxes of pixels taken from the UI's layout
// rectangles, and how much of a box is near a colour or how bright it is. The window tests
// shoot at 1280 x 720.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/math.h"
#include "engine/ui/rect.h"
#include "platform/desktop/png.h"

namespace creak_test {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A rectangle of the screenshot: pixels [x0, x1) x [y0, y1), rows counted from the top.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Box inset(int d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
  int area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

// The pixels a layout rectangle (screen units, y up) covers, clipped to the screen.
inline Box to_box(const engine::Rect& r) {
  Box b{static_cast<int>(std::floor(r.x)), kHeight - static_cast<int>(std::ceil(r.y + r.height)),
        static_cast<int>(std::ceil(r.x + r.width)), kHeight - static_cast<int>(std::floor(r.y))};
  b.x0 = std::clamp(b.x0, 0, kWidth);
  b.x1 = std::clamp(b.x1, 0, kWidth);
  b.y0 = std::clamp(b.y0, 0, kHeight);
  b.y1 = std::clamp(b.y1, 0, kHeight);
  return b;
}

inline int to_byte(float c) {
  return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
}

inline bool near(const platform::RgbImage::Pixel& p, engine::Color c, int tolerance) {
  return std::abs(p.r - to_byte(c.r)) <= tolerance && std::abs(p.g - to_byte(c.g)) <= tolerance &&
         std::abs(p.b - to_byte(c.b)) <= tolerance;
}

// The share of the box's pixels within `tolerance` of `colour`.
inline double share_near(const platform::RgbImage& image, Box box, engine::Color colour,
                         int tolerance = 20) {
  if (box.area() <= 0) return 0;
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) n += near(image.at(x, y), colour, tolerance);
  return static_cast<double>(n) / box.area();
}

inline double luminance(const platform::RgbImage::Pixel& p) {
  return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
}

}  // namespace creak_test
