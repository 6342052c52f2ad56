/*
 * Registers Transform by name; a repeated call keeps the first entry.
 */
#include "engine/core/register_types.h"

#include "engine/core/game_object.h"

namespace engine::core {

void register_types(TypeRegistry& registry) { registry.add<Transform>("Transform"); }

}  // namespace engine::core
