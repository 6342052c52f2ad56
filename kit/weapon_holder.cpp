/*
 * Tracks the weapon in hand and turns HUD calls, mouse and keys into firing, reloading and
 * swapping. Selection works through activation: select() switches a weapon's object on, and
 * weapon_enabled() records it as held and switches the previous one off. The HUD methods act when
 * called, while update() polls mouse and keys and repeats fire for automatics. Enabled holders sit
 * in one list shared by all worlds, which main() searches.
 */
#include "kit/weapon_holder.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "kit/first_person_controller.h"

namespace kit {

namespace {

// The list holds plain pointers, so on_disable() has to take a holder out before it goes away.
std::vector<WeaponHolder*>& holders() {
  static std::vector<WeaponHolder*> list;
  return list;
}

}  // namespace

void WeaponHolder::describe(engine::TypeBuilder<WeaponHolder>& t) {
  t.field("view", &WeaponHolder::view)
      .field("controller", &WeaponHolder::controller)
      .field("audio", &WeaponHolder::audio)
      .method("Fire", &WeaponHolder::Fire)
      .method("FireHeld", &WeaponHolder::FireHeld)
      .method("Reload", &WeaponHolder::Reload)
      .method("SelectMelee", &WeaponHolder::SelectMelee)
      .method("SelectFirearm", &WeaponHolder::SelectFirearm)
      .method("SelectNext", &WeaponHolder::SelectNext)
      .method("Holster", &WeaponHolder::Holster);
}

WeaponHolder* WeaponHolder::main(const engine::World& world) {
  for (WeaponHolder* h : holders())
    if (&h->game_object().world() == &world && h->is_active_and_enabled()) return h;
  return nullptr;
}

void WeaponHolder::on_enable() { holders().push_back(this); }

void WeaponHolder::on_disable() {
  std::erase(holders(), this);
  // Otherwise a HUD button held at this moment would resume firing once the holder is enabled
  // again.
  fire_held_ = false;
}

FirstPersonController* WeaponHolder::rig() const {
  if (FirstPersonController* c = controller.get()) return c;
  return game_object().get_component_in_parent<FirstPersonController>();
}

engine::Transform& WeaponHolder::view_transform() const {
  if (engine::Transform* v = view.get()) return *v;
  if (FirstPersonController* r = rig())
    if (engine::Transform* h = r->head.get()) return *h;
  return transform();
}

engine::AudioSource* WeaponHolder::audio_source() const {
  if (engine::AudioSource* a = audio.get()) return a;
  if (auto* a = get_component<engine::AudioSource>()) return a;
  if (FirstPersonController* r = rig()) return r->get_component<engine::AudioSource>();
  return nullptr;
}

Weapon* WeaponHolder::weapon(WeaponSlot slot) const {
  // When two weapons share a slot, the first one found wins.
  for (Weapon* w : game_object().get_components_in_children<Weapon>(true))
    if (w->slot() == slot) return w;
  return nullptr;
}

bool WeaponHolder::select(WeaponSlot slot) {
  Weapon* w = weapon(slot);
  if (!w) return false;
  // Parents between the holder and the weapon may be off too.
  for (engine::GameObject* g = &w->game_object(); g && g != &game_object(); g = g->parent())
    if (!g->active_self()) g->set_active(true);
  if (!w->enabled()) w->set_enabled(true);
  // Covers a weapon that was already on, for which no activation happens. If something above the
  // holder is off, the weapon stays inactive and is not taken.
  if (w->is_active_and_enabled()) held_ = w;
  return held_.get() == w;
}

void WeaponHolder::weapon_enabled(Weapon& weapon) {
  Weapon* previous = held_.get();
  // Set before the old weapon is switched off: its weapon_disabled() then no longer matches held_
  // and cannot clear the new one.
  held_ = &weapon;
  if (previous && previous != &weapon) previous->game_object().set_active(false);
}

void WeaponHolder::weapon_disabled(Weapon& weapon) {
  if (held_.get() == &weapon) held_ = nullptr;
}

bool WeaponHolder::input_live() const {
  FirstPersonController* r = rig();
  return r ? r->controls_live() : is_active_and_enabled();
}

void WeaponHolder::Fire() {
  if (Weapon* w = held(); w && input_live()) w->fire();
}

void WeaponHolder::FireHeld(bool held) {
  // Letting go always clears the flag, even with the controls off, since false needs no check.
  fire_held_ = held && input_live();
  if (fire_held_) Fire();
}

void WeaponHolder::Reload() {
  if (Weapon* w = held(); w && input_live()) w->reload();
}

void WeaponHolder::SelectMelee() { select(WeaponSlot::Melee); }
void WeaponHolder::SelectFirearm() { select(WeaponSlot::Firearm); }

void WeaponHolder::SelectNext() {
  Weapon* w = held();
  // With nothing held the first try is melee, and the line below falls back to the firearm. With a
  // firearm held and no melee weapon present, the firearm stays.
  WeaponSlot next = w && w->slot() == WeaponSlot::Melee ? WeaponSlot::Firearm : WeaponSlot::Melee;
  if (!select(next) && !w)
    select(next == WeaponSlot::Melee ? WeaponSlot::Firearm : WeaponSlot::Melee);
}

void WeaponHolder::Holster() {
  if (Weapon* w = held()) w->game_object().set_active(false);
  held_ = nullptr;
}

void WeaponHolder::update() {
  Weapon* w = held();
  if (!w) return;
  FirstPersonController* r = rig();
  const bool live = r ? r->controls_live() : true;
  if (!live) {
    // Dropped rather than paused, so firing does not restart by itself when the controls come
    // back.
    fire_held_ = false;
    return;
  }
  auto* in = game_object().world().find_system<engine::Input>();
  if (in) {
    // The mouse fires only in mouse look; otherwise its button is the finger on the HUD.
    if (in->cursor_locked() && in->touch_count() == 0) {
      const engine::PointerState& m = in->mouse();
      // Decided once per press: dragging off a HUD button does not start fire, and dragging onto
      // one does not stop it.
      if (m.pressed) mouse_fire_ = !on_hud_button(m.position);
      // Clears a press whose release went by unseen, for example while the cursor was unlocked.
      if (!m.held && !m.released) mouse_fire_ = false;
      // The press fires any weapon once; later frames fire only automatics. The release is handled
      // after this, so a press and release within one frame still gives a shot.
      if (mouse_fire_ && (m.pressed || automatic_weapon(*w))) w->fire();
      if (m.released) mouse_fire_ = false;
    }
    if (in->key_pressed("R")) w->reload();
    if (in->key_pressed("1")) SelectMelee();
    if (in->key_pressed("2")) SelectFirearm();
  }
  if (fire_held_ && automatic_weapon(*w)) w->fire();
}

bool WeaponHolder::on_hud_button(engine::Vec2 screen) const {
  // A click on a HUD button (grab, fire, pause) is that button's, not a shot.
  auto* ui = game_object().world().find_system<engine::UiSystem>();
  if (!ui) return false;
  // The cast also gives null when the ray hits nothing, so empty screen counts as no button.
  return dynamic_cast<engine::Selectable*>(ui->raycast(screen).target) != nullptr;
}

bool WeaponHolder::automatic_weapon(const Weapon& w) {
  auto* gun = dynamic_cast<const Firearm*>(&w);
  return gun && gun->automatic;
}

}  // namespace kit
