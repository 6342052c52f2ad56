// The weapon holder on the player rig: knows the weapons under it, which one is held, and
// turns the HUD's fire and reload buttons, mouse button 0 (with the cursor locked) and the R
// key into uses of the held weapon. Input is ignored while the rig's controls are off.
#pragma once

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "kit/weapon.h"

namespace kit {

class FirstPersonController;

class WeaponHolder : public engine::Behaviour {
 public:
  // The view weapons aim from: empty: the rig's head.
  engine::Ref<engine::Transform> view;
  // The rig whose controls gate the input: empty: the one on this object or above.
  engine::Ref<FirstPersonController> controller;
  // Plays weapon and pick-up sounds: empty: the first AudioSource on this object.
  engine::Ref<engine::AudioSource> audio;

  static void describe(engine::TypeBuilder<WeaponHolder>& t);

  void on_enable() override;
  void on_disable() override;
  void update() override;

  // HUD bindings. Fire is a press (a held automatic keeps firing while FireHeld(true)). Like
  // every input they do nothing while the rig's controls are off.
  void Fire();
  void FireHeld(bool held);
  void Reload();
  void SelectMelee();
  void SelectFirearm();
  void SelectNext();
  void Holster();

  // The held weapon, or null.
  Weapon* held() const { return held_.get(); }
  // The weapon of that slot under this object (active or not), or null.
  Weapon* weapon(WeaponSlot slot) const;
  // Activates the weapon's object, which makes it held. Returns false when there is none.
  bool select(WeaponSlot slot);

  // Weapons report here when their object turns on or off.
  void weapon_enabled(Weapon& weapon);
  void weapon_disabled(Weapon& weapon);

  engine::Transform& view_transform() const;
  FirstPersonController* rig() const;
  engine::AudioSource* audio_source() const;

  // The first enabled holder in the world (pick-ups without a holder set use it).
  static WeaponHolder* main(const engine::World& world);

 private:
  static bool automatic_weapon(const Weapon& w);
  bool input_live() const;
  bool on_hud_button(engine::Vec2 screen) const;

  engine::Ref<Weapon> held_;
  bool fire_held_ = false;
  bool mouse_fire_ = false;  // the mouse press under way began off the HUD's buttons
};

}  // namespace kit
