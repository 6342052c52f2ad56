/*
 * Builds the tweens of UI widgets by pairing a getter and a setter for one property and handing
 * both, with the widget, to the general tween::to. The accessors are plain functions without
 * state: they get the target back as an Object& and cast it to its widget type.
 */
#include "engine/tween/ui_tweens.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine::tween {

namespace {

// Each target is the widget component itself, so the casts back from Object are exact.
float get_fill(Object& o) { return static_cast<Image&>(o).fill_amount(); }
// The cast is unchecked, so this pair may only go with an Image target.
void set_fill(Object& o, float v) { static_cast<Image&>(o).set_fill_amount(v); }
float get_alpha(Object& o) { return static_cast<Graphic&>(o).alpha(); }
void set_alpha(Object& o, float v) { static_cast<Graphic&>(o).set_alpha(v); }
// The crossfade alpha goes through its own getter and setter, apart from alpha().
float get_crossfade(Object& o) { return static_cast<Graphic&>(o).crossfade_alpha(); }
void set_crossfade(Object& o, float v) { static_cast<Graphic&>(o).set_crossfade_alpha(v); }
float get_group_alpha(Object& o) { return static_cast<CanvasGroup&>(o).alpha(); }
void set_group_alpha(Object& o, float v) { static_cast<CanvasGroup&>(o).set_alpha(v); }
Color get_color(Object& o) { return static_cast<Graphic&>(o).color(); }
void set_color(Object& o, Color v) { static_cast<Graphic&>(o).set_color(v); }

}  // namespace

Tween fill(Image& target, float to, float duration) {
  return tween::to(target, Accessor<float>{&get_fill, &set_fill}, to, duration);
}

Tween fade(Graphic& target, float to, float duration) {
  return tween::to(target, Accessor<float>{&get_alpha, &set_alpha}, to, duration);
}

Tween crossfade(Graphic& target, float to, float duration) {
  return tween::to(target, Accessor<float>{&get_crossfade, &set_crossfade}, to, duration);
}

// A CanvasGroup needs its own pair, as the Graphic accessors would cast it to the wrong type.
Tween fade(CanvasGroup& target, float to, float duration) {
  return tween::to(target, Accessor<float>{&get_group_alpha, &set_group_alpha}, to, duration);
}

Tween color(Graphic& target, Color to, float duration) {
  return tween::to(target, Accessor<Color>{&get_color, &set_color}, to, duration);
}

}  // namespace engine::tween
