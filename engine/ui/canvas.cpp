/*
 * Works out whether an object's canvases let it show and how many pixels one canvas unit covers,
 * and enters canvases in the UiSystem while they are enabled. The answers are computed from the
 * hierarchy and the screen on each call, so no cached value has to be refreshed when either
 * changes.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

bool canvas_shown(const GameObject& object) {
  if (!object.active_in_hierarchy()) return false;
  bool on_canvas = false;
  for (const GameObject* go = &object; go; go = go->parent())
    if (auto* c = go->get_component<Canvas>()) {
      // One disabled canvas anywhere above hides the object, even when a nearer canvas is enabled.
      if (!c->enabled()) return false;
      on_canvas = true;
    }
  return on_canvas;
}

float Canvas::scale_for(int screen_width, int screen_height) const {
  // A factor of zero or less becomes 1, because canvas_frame divides the screen size by this
  // result.
  if (scale_mode == CanvasScaleMode::ConstantPixelSize) return scale_factor > 0 ? scale_factor : 1;
  if (screen_width <= 0 || screen_height <= 0 || reference_resolution.x <= 0 ||
      reference_resolution.y <= 0)
    return 1;
  // Blending logarithms lets opposite ratios cancel: 3840x540 against 1920x1080 gives 1 and -1,
  // which blend to 0 at a match of 0.5, so the scale is 1.
  float by_width = std::log2(static_cast<float>(screen_width) / reference_resolution.x);
  float by_height = std::log2(static_cast<float>(screen_height) / reference_resolution.y);
  return std::exp2(lerp(by_width, by_height, clamp01(match_width_or_height)));
}

float Canvas::current_scale() const {
  const Screen& screen = game_object().world().screen();
  return scale_for(screen.width, screen.height);
}

bool Canvas::is_root() const {
  // The walk starts at the parent, so this canvas does not count itself; a disabled canvas above
  // still makes it nested.
  for (const GameObject* go = game_object().parent(); go; go = go->parent())
    if (go->get_component<Canvas>()) return false;
  return true;
}

void Canvas::engine_enabled() { game_object().world().system<UiSystem>().add_canvas(*this); }

void Canvas::engine_disabled() {
  if (auto* ui = game_object().world().find_system<UiSystem>()) ui->remove_canvas(*this);
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("sorting_order", &Canvas::sorting_order)
      .field("override_sorting", &Canvas::override_sorting)
      .field("scale_mode", &Canvas::scale_mode)
      .field("reference_resolution", &Canvas::reference_resolution)
      .field("match_width_or_height", &Canvas::match_width_or_height)
      .field("scale_factor", &Canvas::scale_factor);
}

void CanvasGroup::describe(TypeBuilder<CanvasGroup>& t) {
  t.field("alpha", &CanvasGroup::alpha_)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocks_raycasts", &CanvasGroup::blocks_raycasts)
      .field("ignore_parent_groups", &CanvasGroup::ignore_parent_groups);
}

}  // namespace engine
