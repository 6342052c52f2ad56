// Rect transforms: where a widget sits inside its parent's rectangle. Anchors pick a point or a
// stretch of the parent's rectangle, the pivot is the widget's own fixed point, and the anchored
// position — the x and y of the object's Transform local position, so that tweens of local X and
// local scale move and scale panels — offsets the pivot from the anchors. Local rotation and
// scale turn and scale the widget about its pivot.
#pragma once

#include <optional>

#include "engine/core/game_object.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_element.h"

namespace engine {

class Canvas;

// A widget's rectangle in its own space and the map from that space to screen pixels.
struct UiFrame {
  Affine2 to_screen;
  Rect rect;
};

class RectTransform final : public UiElement {
 public:
  RectTransform() : UiElement(kRectTransform) {}

  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  // Size beyond the anchors' stretch: with both anchors at one point this is the size.
  Vec2 size_delta{100, 100};

  Vec2 anchored_position() const;
  void set_anchored_position(Vec2 p);

  // The rectangle in this widget's own space (its pivot at the origin), in canvas units.
  Rect rect() const;
  // Where the widget lies on screen, in pixels: empty when it is not under a canvas.
  std::optional<UiFrame> screen_frame() const;
  // The axis-aligned box around the widget on screen, in pixels (empty rect off any canvas).
  Rect screen_rect() const;
  // The pivot on screen, in pixels.
  Vec2 screen_position() const;
  // Moves the widget (through its anchored position) so that its pivot lands on `pixels`.
  void set_screen_position(Vec2 pixels);
  // Stretches the widget over its parent's whole rectangle.
  void stretch_to_parent();

  static void describe(TypeBuilder<RectTransform>& t);
};

// The frame of the object `child` inside a parent frame. Objects without a RectTransform act
// as one stretched over the parent with no margins, offset by their local position.
UiFrame child_frame(const UiFrame& parent, const GameObject& child, const RectTransform* rect);

// The frame of a root canvas: the whole screen, in canvas units scaled to pixels.
UiFrame canvas_frame(const Canvas& canvas, int screen_width, int screen_height);

// The frame of any object under a canvas, found by walking up to the root canvas; empty when
// there is none.
std::optional<UiFrame> resolve_frame(const GameObject& object);

// The topmost canvas above or on the object (the one whose rectangle is the screen), or null.
Canvas* root_canvas_of(const GameObject& object);

}  // namespace engine
