// Flat geometry of the UI: axis-aligned rectangles and the 2D affine maps that carry a widget's
// own rectangle to screen pixels (translation, rotation seen from the front, scale).
#pragma once

#include <cmath>

#include "engine/core/math.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const Rect&) const = default;

  static constexpr Rect from_min_max(Vec2 min, Vec2 max) {
    return {min.x, min.y, max.x - min.x, max.y - min.y};
  }
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + width, y + height}; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vec2 size() const { return {width, height}; }
  // Minimum edges inside, maximum edges outside, so rectangles that share an edge never both
  // contain a point on it.
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
};

// p' = (a * p.x + c * p.y + tx, b * p.x + d * p.y + ty)
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static constexpr Affine2 scaling(float s) { return {s, 0, 0, s, 0, 0}; }

  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  constexpr Vec2 apply_vector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // (this * o)(p) = this(o(p))
  constexpr Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  constexpr float determinant() const { return a * d - b * c; }
  // False (and `out` untouched) when the map squashes everything onto a line or a point, as a
  // widget at scale 0 does.
  bool inverse(Affine2& out) const {
    float det = determinant();
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    out = {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    return true;
  }
  // The axis-aligned box around the image of `r`.
  Rect bounds(const Rect& r) const;
};

inline Rect Affine2::bounds(const Rect& r) const {
  Vec2 p[4] = {apply(r.min()), apply({r.x + r.width, r.y}), apply(r.max()),
               apply({r.x, r.y + r.height})};
  Vec2 lo = p[0], hi = p[0];
  for (const Vec2& q : p) {
    lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y)};
    hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y)};
  }
  return Rect::from_min_max(lo, hi);
}

}  // namespace engine
