// Registers the game core's components and assets with the type registry, under the names that
// scene data and button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game::core {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::core
