/*
 * Describes a sprite's fields under names spelled like the members, so renaming a member here
 * leaves its text name unchanged unless the string is edited too.
 */
#include "engine/ui/sprite.h"

namespace engine {

void Sprite::describe(TypeBuilder<Sprite>& t) {
  t.field("shape", &Sprite::shape)
      .field("color", &Sprite::color)
      .field("corner_radius", &Sprite::corner_radius)
      .field("rotation", &Sprite::rotation)
      .field("outline_width", &Sprite::outline_width)
      .field("outline_color", &Sprite::outline_color)
      .field("glyph", &Sprite::glyph)
      .field("glyph_color", &Sprite::glyph_color)
      .field("glyph_scale", &Sprite::glyph_scale)
      .field("native_size", &Sprite::native_size);
}

}  // namespace engine
