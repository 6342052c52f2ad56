#include "apps/register_types.h"

#include "engine/core/game_object.h"

// A plain list, in dependency order: engine modules, the kit, the SDK layers, then the game.
void register_all_types(engine::TypeRegistry& registry) {
  // engine/core: the transform, the one component every object has.
  registry.add<engine::Transform>("Transform");
}
