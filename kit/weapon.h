// The rig's weapons: a knife that hits what a short sphere in front of the view overlaps, and
// a gun that hits what a ray along the view meets, with a magazine, reserve ammunition,
// reloading, a fire rate, a muzzle flash and a shot sound. Damage goes to the HitPoints of
// the object hit or of its nearest ancestor that has them.
//
// A weapon sits (inactive) under the WeaponHolder's object; activating it makes it the held
// weapon, and the holder puts the previously held one away.
#pragma once

#include <string>

#include "engine/animation/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/render/light.h"
#include "engine/ui/graphic.h"

namespace kit {

class WeaponHolder;

enum class WeaponSlot { Melee, Firearm };

class Weapon : public engine::Behaviour {
 public:
  float damage = 25;
  float range = 1.5f;
  // Seconds between two uses.
  float cooldown = 0.5f;
  // How far NPCs hear one use (0: silent).
  float noise = 0;
  engine::Ref<engine::Animator> animator;    // empty: the Animator on this object, if any
  std::string use_trigger = "Fire";          // set on the animator at each use
  engine::Ref<engine::AudioSource> audio;    // empty: the holder's, else the first on this object
  engine::Ref<engine::AudioClip> use_sound;  // empty: the kit's clip for this kind of weapon

  static void describe(engine::TypeBuilder<Weapon>& t);

  virtual WeaponSlot slot() const = 0;
  // Uses the weapon once if it is ready; returns whether it did.
  virtual bool fire() = 0;
  virtual bool reload() { return false; }
  // Whether fire() would do something now.
  virtual bool ready() const;

  void on_enable() override;
  void on_disable() override;

  WeaponHolder* holder() const;
  int uses() const { return uses_; }

 protected:
  // Where the view is and where it looks (the holder's view, else this object).
  engine::Vec3 aim_origin() const;
  engine::Vec3 aim_direction() const;
  void play(const engine::AudioClip* clip) const;
  void trigger(const std::string& name) const;
  const engine::AudioClip* sound_or(const char* kit_clip) const;
  // Who uses the weapon: the rig that holds it, else the holder's object, else the weapon's.
  // Damage and noise name it, so NPCs turn on the player rather than on a hand.
  engine::GameObject& wielder() const;
  // Finds the HitPoints of `object` or its ancestors and damages them; returns whether any.
  bool damage_object(engine::GameObject& object) const;
  // Marks a use: the cooldown starts, the counter goes up, the noise goes out.
  void used();

  double next_ready_ = 0;  // scaled time

 private:
  int uses_ = 0;
};

class MeleeWeapon : public Weapon {
 public:
  float radius = 0.5f;  // of the sphere centred `range` ahead of the view, less the radius

  MeleeWeapon() {
    damage = 50;
    range = 1.4f;
    cooldown = 0.6f;
    noise = 2;
    use_trigger = "Swing";
  }
  static void describe(engine::TypeBuilder<MeleeWeapon>& t);

  WeaponSlot slot() const override { return WeaponSlot::Melee; }
  // Swings: animation and sound every time it is ready; damage once to each character the
  // sphere overlaps (the rig's own body aside). Hits counts them.
  bool fire() override;
  int last_hits() const { return last_hits_; }

 private:
  int last_hits_ = 0;
};

class Firearm : public Weapon {
 public:
  int magazine_size = 30;
  int ammo_in_magazine = 30;
  int reserve_ammo = 90;
  float reload_time = 2.0f;
  // Fires while the button or mouse is held, at the cooldown's rate.
  bool automatic = true;
  engine::Ref<engine::Light> muzzle_flash;  // switched on for flash_time at each shot
  float flash_time = 0.05f;
  engine::Ref<engine::AudioClip> reload_sound;  // empty: the kit's clip
  engine::Ref<engine::AudioClip> empty_sound;   // empty: the kit's clip
  std::string reload_trigger = "Reload";
  // Optional HUD label showing "magazine / reserve".
  engine::Ref<engine::Text> ammo_text;

  // Runtime.
  bool reloading = false;

  Firearm() {
    damage = 34;
    range = 100;
    cooldown = 0.12f;
    noise = 30;
  }
  static void describe(engine::TypeBuilder<Firearm>& t);

  WeaponSlot slot() const override { return WeaponSlot::Firearm; }
  // One shot: a ray from the view on the default ray layers, the nearest hit damaged. An empty
  // magazine clicks and starts a reload when there is reserve ammunition.
  bool fire() override;
  // Starts a reload when the magazine is not full and there is reserve ammunition.
  bool reload() override;
  bool ready() const override;
  // Credits reserve ammunition (pick-ups).
  void add_ammo(int rounds);

  void update() override;
  void on_disable() override;

  // Where the last shot hit (valid when last_shot_hit()).
  bool last_shot_hit() const { return last_hit_object_ != nullptr; }
  engine::GameObject* last_hit_object() const { return last_hit_object_.get(); }

 private:
  void refresh_text();
  void finish_reload();

  double reload_done_ = 0;
  double flash_off_ = 0;
  // What the label shows, so an unchanged count is not formatted again each frame.
  int shown_magazine_ = -1, shown_reserve_ = -1;
  const engine::Text* shown_on_ = nullptr;
  engine::Ref<engine::GameObject> last_hit_object_;
};

}  // namespace kit
