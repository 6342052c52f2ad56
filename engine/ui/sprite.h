// Sprites: named pictures that images show. The game's art is drawn from shapes and glyphs, so
// a sprite is a description — a filled shape, an optional outline and an optional glyph on top —
// that a renderer can draw at any size. Scene data names them as "sprite:NAME".
#pragma once

#include <string>

#include "engine/core/asset.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine {

enum class SpriteShape { None, Rect, RoundedRect, Circle, Triangle };

class Sprite final : public Asset {
 public:
  SpriteShape shape = SpriteShape::Rect;
  // Multiplied with the showing image's colour.
  Color color = Color::white();
  // Rounded rectangles: corner radius as a fraction of the shorter side (0 to 0.5).
  float corner_radius = 0.2f;
  // Degrees, counter-clockwise; a triangle with rotation 0 points up.
  float rotation = 0;
  // Outline drawn inside the shape's edge, as a fraction of the shorter side; 0 for none.
  float outline_width = 0;
  Color outline_color = Color::black();
  // Text drawn centred over the shape (a letter, a digit, a symbol), in UTF-8; empty for none.
  std::string glyph;
  Color glyph_color = Color::white();
  // Glyph height as a fraction of the shape's height.
  float glyph_scale = 0.7f;
  // The size in pixels the sprite is drawn at by "set native size" and "preserve aspect".
  Vec2 native_size{100, 100};

  static void describe(TypeBuilder<Sprite>& t);
};

}  // namespace engine
