// The visible widgets: images (a sprite or a plain rectangle, optionally filled part-way) and
// text labels. Both carry a colour and say whether presses stop at them (raycast target).
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_element.h"

namespace engine {

class Graphic : public UiElement {
 public:
  Color color() const { return color_; }
  void set_color(Color color) { color_ = color; }
  float alpha() const { return color_.a; }
  void set_alpha(float alpha) { color_.a = alpha; }
  // A multiplier of the drawn alpha kept apart from the colour, for fades that must leave the
  // authored colour (its own alpha included) as it is. 0..1; 1 by default.
  float crossfade_alpha() const { return crossfade_alpha_; }
  void set_crossfade_alpha(float alpha) { crossfade_alpha_ = clamp01(alpha); }
  // Whether a press over this widget stops here (and goes to the control it belongs to).
  // Transparent widgets stop presses too: that is how a dimmed backdrop keeps clicks off
  // what lies behind it.
  bool raycast_target = true;

  static void describe(TypeBuilder<Graphic>& t);

 protected:
  Graphic() : UiElement(kGraphic) {}

 private:
  Color color_ = Color::white();
  float crossfade_alpha_ = 1;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Graphic {
 public:
  Ref<Sprite> sprite;
  // Shown instead of `sprite` while set (a toggle's on and off pictures, for instance).
  Ref<Sprite> override_sprite;
  ImageType image_type = ImageType::Simple;
  FillMethod fill_method = FillMethod::Radial360;
  // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial 90:
  // the corner 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right. Radial 180 and 360:
  // the edge 0 bottom, 1 left, 2 top, 3 right.
  int fill_origin = 0;
  bool fill_clockwise = true;
  bool preserve_aspect = false;

  // The share of the image shown when it is Filled, 0 to 1.
  float fill_amount() const { return clamp01(fill_amount_); }
  void set_fill_amount(float amount) { fill_amount_ = clamp01(amount); }
  // The sprite being shown: the override sprite when set, else the sprite (may be null).
  Sprite* active_sprite() const;
  // The image's box on screen in whole pixels (edges rounded to the nearest pixel); an empty
  // rect when the image is not under a canvas.
  Rect pixel_rect() const;
  // Sizes the rect transform to the shown sprite's native size.
  void set_native_size();

  static void describe(TypeBuilder<Image>& t);

 private:
  float fill_amount_ = 1;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text final : public Graphic {
 public:
  Text();

  std::string text;
  // A font by name; the renderer falls back to its default for names it does not know.
  std::string font = "Default";
  int font_size = 14;
  FontStyle font_style = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float line_spacing = 1;
  // Wraps long lines at the rectangle's width; false lets them run past it.
  bool wrap = true;

  static void describe(TypeBuilder<Text>& t);
};

}  // namespace engine
