/*
 * Pairs each house component class with the string by which the registry knows it.
 */
#include "game/houses/register_houses_types.h"

#include "game/houses/house_script.h"
#include "game/houses/zone_event_script.h"

namespace game {

void register_houses_types(engine::TypeRegistry& registry) {
  registry.add<HouseScript>("HouseScript");
  registry.add<ZoneEventScript>("ZoneEventScript");
}

}  // namespace game
