// Registers the menu's components (main menu, its panels, level selection and the small screen
// helpers around them) under the names that scene data and button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_menu_types(engine::TypeRegistry& registry);

}  // namespace game
