// Registers the gameplay UI's components under the names that scene data and button bindings
// use.
#pragma once

#include "engine/core/reflection.h"

namespace game::gameplay_ui {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::gameplay_ui
