// Registers the enemies' components under the names that scene data, animation events and
// button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game::enemy {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::enemy
