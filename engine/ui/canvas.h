// Canvases and canvas groups. A canvas is the root of a tree of widgets drawn over the screen:
// switching it off (Component::set_enabled) hides its widgets and takes their clicks away.
// Root canvases scale a reference resolution to the screen; canvases draw in sorting order,
// then in hierarchy order. A canvas group fades, locks or lets clicks through a subtree.
#pragma once

#include "engine/core/math.h"
#include "engine/ui/ui_element.h"

namespace engine {

enum class CanvasScaleMode {
  ConstantPixelSize,   // one canvas unit is `scale_factor` pixels
  ScaleWithScreenSize  // the reference resolution is scaled to the screen
};

class Canvas final : public UiElement {
 public:
  Canvas() : UiElement(kCanvas) {}

  int sorting_order = 0;
  // A canvas inside another one draws with its parent unless it overrides the sorting.
  bool override_sorting = false;
  CanvasScaleMode scale_mode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 reference_resolution{1920, 1080};
  // 0 matches the screen's width, 1 its height; between them the scale is blended
  // logarithmically, so a screen twice as wide and half as tall keeps scale 1 at 0.5.
  float match_width_or_height = 0.5f;
  float scale_factor = 1;

  // Pixels per canvas unit on a screen of this size.
  float scale_for(int screen_width, int screen_height) const;
  // The same for the world's screen.
  float current_scale() const;
  // A root canvas is not inside another canvas; only root canvases scale.
  bool is_root() const;

  static void describe(TypeBuilder<Canvas>& t);

 protected:
  void engine_enabled() override;
  void engine_disabled() override;
};

class CanvasGroup final : public UiElement {
 public:
  CanvasGroup() : UiElement(kCanvasGroup) {}

  float alpha() const { return clamp01(alpha_); }
  void set_alpha(float alpha) { alpha_ = clamp01(alpha); }
  // False: the buttons and other controls below take no clicks.
  bool interactable = true;
  // False: the widgets below let presses through to what lies under them.
  bool blocks_raycasts = true;
  // True: the groups above this one have no say over this subtree.
  bool ignore_parent_groups = false;

  static void describe(TypeBuilder<CanvasGroup>& t);

 private:
  float alpha_ = 1;
};

// Whether the object is active and on a canvas whose canvases, up to the root, are all
// switched on: what decides whether its widgets show and take input.
bool canvas_shown(const GameObject& object);

}  // namespace engine
