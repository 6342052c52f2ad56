// Registers the gameplay UI's components under the names that scene data and button bindings
// use.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_gameplay_ui_types(engine::TypeRegistry& registry);

}  // namespace game
