/*
 * Carries out a weapon's use in a fixed order: check that it may be used, mark the use so that
 * cooldown and noise start, play animation and sound, then search from the view and damage the hit
 * points found. The holder above the weapon can supply the view, the audio source and the wielder;
 * without one, the weapon's own object stands in. The gun also spreads its reload and muzzle flash
 * over several frames, as deadlines in scaled time that its update checks.
 */
#include "kit/weapon.h"

#include <algorithm>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "kit/first_person_controller.h"
#include "kit/hit_points.h"
#include "kit/noise.h"
#include "kit/weapon_holder.h"

namespace kit {

// ---- weapon -------------------------------------------------------------------------------

void Weapon::describe(engine::TypeBuilder<Weapon>& t) {
  // Fire and Reload bind virtual methods, so a knife or gun that takes these entries through
  // base<Weapon>() runs its own version.
  t.field("damage", &Weapon::damage)
      .field("range", &Weapon::range)
      .field("cooldown", &Weapon::cooldown)
      .field("noise", &Weapon::noise)
      .field("animator", &Weapon::animator)
      .field("use_trigger", &Weapon::use_trigger)
      .field("audio", &Weapon::audio)
      .field("use_sound", &Weapon::use_sound)
      .method("Fire", &Weapon::fire)
      .method("Reload", &Weapon::reload);
}

// Looked up afresh on each call, so a weapon moved under another holder uses that one at once.
// Null when there is none, which callers must check.
WeaponHolder* Weapon::holder() const {
  return game_object().get_component_in_parent<WeaponHolder>();
}

bool Weapon::ready() const {
  return is_active_and_enabled() && game_object().world().time().time >= next_ready_;
}

void Weapon::on_enable() {
  if (WeaponHolder* h = holder()) h->weapon_enabled(*this);
}

void Weapon::on_disable() {
  if (WeaponHolder* h = holder()) h->weapon_disabled(*this);
}

engine::Vec3 Weapon::aim_origin() const {
  if (WeaponHolder* h = holder()) return h->view_transform().position();
  return transform().position();
}

engine::Vec3 Weapon::aim_direction() const {
  if (WeaponHolder* h = holder()) return h->view_transform().forward();
  return transform().forward();
}

void Weapon::play(const engine::AudioClip* clip) const {
  if (!clip) return;
  engine::AudioSource* source = audio.get();
  if (!source)
    if (WeaponHolder* h = holder()) source = h->audio_source();
  if (!source) source = get_component<engine::AudioSource>();
  if (source) source->play_one_shot(*clip);
}

void Weapon::trigger(const std::string& name) const {
  if (name.empty()) return;
  engine::Animator* a = animator.get();
  if (!a) a = get_component<engine::Animator>();
  if (a) a->set_trigger(name);
}

// A null result may be handed straight to play(), which ignores it.
const engine::AudioClip* Weapon::sound_or(const char* kit_clip) const {
  if (const engine::AudioClip* c = use_sound.get()) return c;
  return game_object().world().assets().find<engine::AudioClip>(kit_clip);
}

engine::GameObject& Weapon::wielder() const {
  WeaponHolder* h = holder();
  if (!h) return game_object();
  if (FirstPersonController* r = h->rig()) return r->game_object();
  return h->game_object();
}

bool Weapon::damage_object(engine::GameObject& object) const {
  HitPoints* hp = object.get_component_in_parent<HitPoints>();
  if (!hp) return false;
  hp->take_damage(damage, &wielder());
  return true;
}

void Weapon::used() {
  // Timed from this use, not from the previous deadline, so the real interval rounds up to whole
  // frames: at 60 frames a second, 0.12 s becomes 8 frames, about 0.133 s.
  next_ready_ = game_object().world().time().time + std::max(0.0f, cooldown);
  ++uses_;
  if (noise > 0) make_noise(aim_origin(), noise, &wielder());
}

// ---- knife --------------------------------------------------------------------------------

void MeleeWeapon::describe(engine::TypeBuilder<MeleeWeapon>& t) {
  t.base<Weapon>().field("radius", &MeleeWeapon::radius);
}

bool MeleeWeapon::fire() {
  if (!ready()) return false;
  // The swing is marked before the search, so a miss still costs the cooldown and makes its noise.
  used();
  trigger(use_trigger);
  play(sound_or("clip:kit_knife_swing"));
  last_hits_ = 0;
  // The blade reaches `range` from the eye; the sphere's far edge is there.
  const float r = std::max(0.05f, radius);
  // With the default range 1.4 and radius 0.5 the centre lies 0.9 ahead and the sphere spans 0.4
  // to 1.4. The outer max keeps it from reaching behind the eye when the range is under twice the
  // radius.
  const engine::Vec3 centre = aim_origin() + aim_direction() * std::max(r, range - r);
  const engine::GameObject* wielder = holder() ? &this->wielder() : nullptr;
  std::vector<HitPoints*> struck;
  for (engine::Collider* c : engine::physics::overlap_sphere(centre, r)) {
    HitPoints* hp = c->game_object().get_component_in_parent<HitPoints>();
    // A character with several colliders can turn up once for each; listing its HitPoints once
    // keeps one swing from damaging it repeatedly.
    if (!hp || std::find(struck.begin(), struck.end(), hp) != struck.end()) continue;
    if (wielder && (&hp->game_object() == wielder)) continue;
    bool own = false;
    // The wielder's own hit points may sit below or above it in the hierarchy. This walk climbs
    // from the hit points to the wielder, the next from the wielder to the hit points, and a match
    // in either spares them.
    for (const engine::GameObject* g = &hp->game_object(); g && wielder; g = g->parent())
      if (g == wielder) own = true;
    for (const engine::GameObject* g = wielder; g && !own; g = g->parent())
      if (g == &hp->game_object()) own = true;
    if (own) continue;
    struck.push_back(hp);
  }
  for (HitPoints* hp : struck) {
    hp->take_damage(damage, &this->wielder());
    ++last_hits_;
  }
  return true;
}

// ---- gun ----------------------------------------------------------------------------------

void Firearm::describe(engine::TypeBuilder<Firearm>& t) {
  t.base<Weapon>()
      .field("magazine_size", &Firearm::magazine_size)
      .field("ammo_in_magazine", &Firearm::ammo_in_magazine)
      .field("reserve_ammo", &Firearm::reserve_ammo)
      .field("reload_time", &Firearm::reload_time)
      .field("automatic", &Firearm::automatic)
      .field("muzzle_flash", &Firearm::muzzle_flash)
      .field("flash_time", &Firearm::flash_time)
      .field("reload_sound", &Firearm::reload_sound)
      .field("empty_sound", &Firearm::empty_sound)
      .field("reload_trigger", &Firearm::reload_trigger)
      .field("ammo_text", &Firearm::ammo_text)
      .field("reloading", &Firearm::reloading);
}

bool Firearm::ready() const { return Weapon::ready() && !reloading && ammo_in_magazine > 0; }

bool Firearm::fire() {
  // ready() would not do here: it is also false for an empty magazine, which has to get past this
  // point to click and reload.
  if (!is_active_and_enabled() || reloading) return false;
  const double now = game_object().world().time().time;
  if (now < next_ready_) return false;
  // The click takes the cooldown without going through used(), so a held trigger does not click
  // every frame, and the click neither counts as a use nor makes noise for NPCs.
  if (ammo_in_magazine <= 0) {
    // A dry click, then the reload a player expects.
    next_ready_ = now + std::max(0.0f, cooldown);
    const engine::AudioClip* click = empty_sound.get();
    if (!click)
      click = game_object().world().assets().find<engine::AudioClip>("clip:kit_gun_empty");
    play(click);
    reload();
    return false;
  }
  --ammo_in_magazine;
  used();
  trigger(use_trigger);
  play(sound_or("clip:kit_gunshot"));
  if (engine::Light* flash = muzzle_flash.get()) {
    flash->set_enabled(true);
    flash->game_object().set_active(true);
    flash_off_ = now + std::max(0.0f, flash_time);
  }
  // Cleared before the ray, so that a miss does not leave the previous target reported.
  last_hit_object_ = nullptr;
  auto hit = engine::physics::raycast(aim_origin(), aim_direction(), range,
                                      engine::physics::default_raycast_mask(), false);
  if (hit) {
    last_hit_object_ = hit->game_object;
    damage_object(*hit->game_object);
  }
  refresh_text();
  return true;
}

bool Firearm::reload() {
  if (!is_active_and_enabled() || reloading) return false;
  if (ammo_in_magazine >= magazine_size || reserve_ammo <= 0) return false;
  reloading = true;
  reload_done_ = game_object().world().time().time + std::max(0.0f, reload_time);
  trigger(reload_trigger);
  const engine::AudioClip* clip = reload_sound.get();
  if (!clip) clip = game_object().world().assets().find<engine::AudioClip>("clip:kit_reload");
  play(clip);
  // With no reload time the rounds move within this call instead of at the next update.
  if (reload_time <= 0) finish_reload();
  return true;
}

void Firearm::finish_reload() {
  // Moves only what fits and what is left: with 25 of 30 loaded and 3 in reserve, 5 are wanted, 3
  // move, and the counts end at 28 and 0.
  int wanted = std::max(0, magazine_size - ammo_in_magazine);
  int moved = std::min(wanted, reserve_ammo);
  ammo_in_magazine += moved;
  reserve_ammo -= moved;
  reloading = false;
  refresh_text();
}

// Rounds added during a reload can still go into the magazine, since finish_reload() reads the
// reserve only at the end.
void Firearm::add_ammo(int rounds) {
  if (rounds <= 0) return;
  reserve_ammo += rounds;
  refresh_text();
}

void Firearm::update() {
  const double now = game_object().world().time().time;
  if (reloading && now >= reload_done_) finish_reload();
  if (engine::Light* flash = muzzle_flash.get(); flash && flash->enabled() && now >= flash_off_)
    flash->set_enabled(false);
  // Repeated each frame so that counts changed directly through the public fields also reach the
  // label.
  refresh_text();
}

void Firearm::on_disable() {
  // Putting the gun away abandons a reload; the rounds stay where they were.
  reloading = false;
  if (engine::Light* flash = muzzle_flash.get()) flash->set_enabled(false);
  // The base call tells the holder, after the gun has dropped its reload and flash. The cooldown
  // deadline is kept, so putting the gun away and back does not shorten the wait.
  Weapon::on_disable();
}

void Firearm::refresh_text() {
  engine::Text* label = ammo_text.get();
  if (!label) return;
  // The label is compared as well as the counts, so a newly assigned label is filled even when the
  // ammunition has not changed.
  if (label == shown_on_ && shown_magazine_ == ammo_in_magazine && shown_reserve_ == reserve_ammo)
    return;
  shown_on_ = label;
  shown_magazine_ = ammo_in_magazine;
  shown_reserve_ = reserve_ammo;
  std::string s = std::to_string(ammo_in_magazine) + " / " + std::to_string(reserve_ammo);
  if (label->text != s) label->text = std::move(s);
}

}  // namespace kit
