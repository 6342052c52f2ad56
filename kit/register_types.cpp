/*
 * Ties the kit's enums and components to the text names by which the registry finds them. The
 * names are plain strings, separate from the C++ identifiers, so renaming a class here does not
 * change them. A type has to be registered before data that names it can be resolved.
 */
#include "kit/register_types.h"

#include "kit/character_damage_handler.h"
#include "kit/first_person_controller.h"
#include "kit/hit_points.h"
#include "kit/hold_button.h"
#include "kit/npc_behaviour.h"
#include "kit/pickups.h"
#include "kit/waypoint_group.h"
#include "kit/weapon.h"
#include "kit/weapon_holder.h"

namespace kit {

void register_types(engine::TypeRegistry& registry) {
  registry.add_enum<WeaponSlot>("WeaponSlot",
                                {{"Melee", WeaponSlot::Melee}, {"Firearm", WeaponSlot::Firearm}});
  // Lists each NpcState value; a state added to the enum needs its own entry here to have a name.
  registry.add_enum<NpcState>("NpcState", {{"Idle", NpcState::Idle},
                                           {"Patrol", NpcState::Patrol},
                                           {"Chase", NpcState::Chase},
                                           {"Attack", NpcState::Attack},
                                           {"Search", NpcState::Search},
                                           {"Return", NpcState::Return},
                                           {"Dead", NpcState::Dead}});
  // Changing one of these strings breaks scene data that still uses the old name.
  registry.add<HitPoints>("HitPoints");
  registry.add<CharacterDamageHandler>("CharacterDamageHandler");
  registry.add<FirstPersonController>("FirstPersonController");
  registry.add<Weapon>("Weapon");
  registry.add<MeleeWeapon>("MeleeWeapon");
  registry.add<Firearm>("Firearm");
  registry.add<WeaponHolder>("WeaponHolder");
  registry.add<HoldButton>("HoldButton");
  registry.add<WeaponPickup>("WeaponPickup");
  registry.add<AmmoPickup>("AmmoPickup");
  registry.add<WaypointGroup>("WaypointGroup");
  registry.add<NpcBehaviour>("NpcBehaviour");
}

}  // namespace kit
