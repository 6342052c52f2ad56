/*
 * Hands a weapon or rounds to a weapon holder and removes the pick-up from the scene. Both kinds
 * take the same path: find the holder, find the weapon, then mark themselves taken, give, play the
 * sound and destroy their object. A failed check returns before anything has changed, so the same
 * pick-up can be tried again.
 */
#include "kit/pickups.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kit {

namespace {

// The pick-up's own holder goes before the world's main one. The result can be null, so callers
// check it.
WeaponHolder* receiver(const engine::Ref<WeaponHolder>& holder, const engine::World& world) {
  if (WeaponHolder* h = holder.get()) return h;
  return WeaponHolder::main(world);
}

// A null from the asset lookup just means silence, since play_pickup_sound returns on a null clip.
const engine::AudioClip* clip_or_kit(const engine::Ref<engine::AudioClip>& clip,
                                     engine::World& world) {
  if (const engine::AudioClip* c = clip.get()) return c;
  return world.assets().find<engine::AudioClip>("clip:kit_pickup");
}

void refuse(const engine::GameObject& pickup, const std::string& why) {
  engine::log::warning("Pick-up '" + pickup.path() + "' was not taken: " + why);
}

}  // namespace

void play_pickup_sound(WeaponHolder& holder, const engine::AudioClip* clip) {
  if (!clip) return;
  // Played on the holder's source, because the pick-up's own object is about to be destroyed.
  if (engine::AudioSource* source = holder.audio_source()) source->play_one_shot(*clip);
}

// ---- weapon -------------------------------------------------------------------------------

void WeaponPickup::describe(engine::TypeBuilder<WeaponPickup>& t) {
  t.field("slot", &WeaponPickup::slot)
      .field("ammo", &WeaponPickup::ammo)
      .field("holder", &WeaponPickup::holder)
      .field("sound", &WeaponPickup::sound)
      .method("PickUp", &WeaponPickup::PickUp);
}

bool WeaponPickup::pick_up() {
  if (taken_) return false;
  WeaponHolder* h = receiver(holder, game_object().world());
  if (!h) {
    refuse(game_object(), "there is no weapon holder to take it");
    return false;
  }
  Weapon* w = h->weapon(slot);
  if (!w) {
    refuse(game_object(), std::string("the holder has no ") +
                              (slot == WeaponSlot::Melee ? "melee weapon" : "firearm"));
    return false;
  }
  taken_ = true;
  // A melee weapon fails the cast, so its ammo value is ignored.
  if (auto* gun = dynamic_cast<Firearm*>(w)) gun->add_ammo(ammo);
  h->select(slot);
  play_pickup_sound(*h, clip_or_kit(sound, game_object().world()));
  game_object().world().destroy(game_object());
  return true;
}

// ---- ammunition ---------------------------------------------------------------------------

void AmmoPickup::describe(engine::TypeBuilder<AmmoPickup>& t) {
  t.field("rounds", &AmmoPickup::rounds)
      .field("holder", &AmmoPickup::holder)
      .field("sound", &AmmoPickup::sound)
      .method("PickUp", &AmmoPickup::PickUp);
}

bool AmmoPickup::pick_up() {
  // The object lives on until the end of the frame. Without this flag a second call in that frame
  // would credit 30 rounds as 60.
  if (taken_) return false;
  WeaponHolder* h = receiver(holder, game_object().world());
  if (!h) {
    refuse(game_object(), "there is no weapon holder to take it");
    return false;
  }
  // Asks for the firearm slot whatever is in hand, and unlike WeaponPickup it leaves the selection
  // alone.
  auto* gun = dynamic_cast<Firearm*>(h->weapon(WeaponSlot::Firearm));
  if (!gun) {
    refuse(game_object(), "the holder has no firearm");
    return false;
  }
  taken_ = true;
  gun->add_ammo(rounds);
  play_pickup_sound(*h, clip_or_kit(sound, game_object().world()));
  game_object().world().destroy(game_object());
  return true;
}

}  // namespace kit
