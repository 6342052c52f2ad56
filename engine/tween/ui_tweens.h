// Tweens of UI widgets: an image's fill amount, a graphic's colour or alpha, a canvas group's
// alpha. Kept apart from the core tween library so that it does not depend on the UI.
#pragma once

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

class Graphic;
class Image;
class CanvasGroup;

namespace tween {

// The share of a Filled image shown, 0 to 1.
Tween fill(Image& target, float to, float duration);
// A graphic's (image's, text's) alpha alone, its colour left as it is.
Tween fade(Graphic& target, float to, float duration);
Tween fade(CanvasGroup& target, float to, float duration);
// A graphic's cross-fade multiplier, its colour untouched.
Tween crossfade(Graphic& target, float to, float duration);
// The whole colour, alpha included.
Tween color(Graphic& target, Color to, float duration);

}  // namespace tween

}  // namespace engine
