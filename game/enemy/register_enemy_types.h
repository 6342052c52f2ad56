// Registers the enemies' components under the names that scene data, animation events and
// button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_enemy_types(engine::TypeRegistry& registry);

}  // namespace game
