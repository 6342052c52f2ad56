// Pick-ups lying in a level: a weapon and a box of ammunition. Each has one routine without
// arguments, meant to be called when the player takes it (an interaction, a button): it gives
// the weapon and selects it, or credits the rounds, plays the pick-up sound and removes the
// pick-up's object from the scene at the end of the frame.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "kit/weapon.h"
#include "kit/weapon_holder.h"

namespace kit {

class WeaponPickup : public engine::Behaviour {
 public:
  WeaponSlot slot = WeaponSlot::Firearm;
  // Rounds that come with a firearm, added to its reserve.
  int ammo = 0;
  // Who receives it: empty: the first enabled WeaponHolder.
  engine::Ref<WeaponHolder> holder;
  engine::Ref<engine::AudioClip> sound;  // empty: the kit's pick-up clip

  static void describe(engine::TypeBuilder<WeaponPickup>& t);

  // Gives and selects the weapon. Returns false (and logs why) when there is no holder or it
  // has no weapon of that slot; the pick-up then stays where it is. A second call on the same
  // pick-up does nothing.
  bool pick_up();
  void PickUp() { pick_up(); }
  bool taken() const { return taken_; }

 private:
  bool taken_ = false;
};

class AmmoPickup : public engine::Behaviour {
 public:
  int rounds = 30;
  engine::Ref<WeaponHolder> holder;
  engine::Ref<engine::AudioClip> sound;

  static void describe(engine::TypeBuilder<AmmoPickup>& t);

  // Credits the rounds to the holder's firearm (held or not). Returns false (and logs why)
  // when there is no holder or it has no firearm; the pick-up then stays.
  bool pick_up();
  void PickUp() { pick_up(); }
  bool taken() const { return taken_; }

 private:
  bool taken_ = false;
};

// Plays a pick-up clip through the holder (or nowhere when it has no source).
void play_pickup_sound(WeaponHolder& holder, const engine::AudioClip* clip);

}  // namespace kit
