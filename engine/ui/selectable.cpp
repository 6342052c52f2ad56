/*
 * Decides whether a control may be used, which colour it shows and when a button fires. The answer
 * is worked out on each call from the control's own switch, its enabled state and the canvas
 * groups above it, so a change to a group takes effect at the next question.
 */
#include "engine/ui/selectable.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

bool PointerTarget::groups_allow_interaction() const {
  for (const GameObject* go = &game_object(); go; go = go->parent()) {
    for (auto& c : go->components()) {
      auto* group = dynamic_cast<const CanvasGroup*>(c.get());
      if (!group || !group->is_active_and_enabled()) continue;
      // Tested before ignore_parent_groups, so a locked group refuses even when it ignores its
      // parents.
      if (!group->interactable) return false;
      if (group->ignore_parent_groups) return true;
    }
  }
  return true;
}

bool Selectable::is_interactable() const {
  return interactable && is_active_and_enabled() && groups_allow_interaction();
}

Color Selectable::tint_for(bool interactable_now) const {
  // Disabled wins over pressed while a press is still held.
  if (!interactable_now) return disabled_color;
  return is_pressed() ? pressed_color : normal_color;
}

Graphic* Selectable::graphic() const {
  if (Graphic* g = target_graphic.get()) return g;
  return get_component<Graphic>();
}

Image* Selectable::image() const {
  if (auto* image = dynamic_cast<Image*>(target_graphic.get())) return image;
  return get_component<Image>();
}

void Selectable::describe(TypeBuilder<Selectable>& t) {
  t.field("interactable", &Selectable::interactable)
      .field("target_graphic", &Selectable::target_graphic)
      .field("normal_color", &Selectable::normal_color)
      .field("pressed_color", &Selectable::pressed_color)
      .field("disabled_color", &Selectable::disabled_color);
}

void Button::press() {
  if (is_interactable()) onClick.invoke();
}

// Unlike press, this makes no is_interactable check of its own.
void Button::on_click(const PointerEvent&) { onClick.invoke(); }

void Button::describe(TypeBuilder<Button>& t) {
  t.base<Selectable>().field("onClick", &Button::onClick);
}

}  // namespace engine
