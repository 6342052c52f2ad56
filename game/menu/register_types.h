// Registers the menu's components (main menu, its panels, level selection and the small screen
// helpers around them) under the names that scene data and button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game::menu {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::menu
