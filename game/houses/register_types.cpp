/*
 * Adds the house and zone components to the given registry; scene data must use these names.
 */
#include "game/houses/register_types.h"

#include "game/houses/house_script.h"
#include "game/houses/zone_event_script.h"

namespace game::houses {

void register_types(engine::TypeRegistry& registry) {
  registry.add<HouseScript>("HouseScript");
  registry.add<ZoneEventScript>("ZoneEventScript");
}

}  // namespace game::houses
