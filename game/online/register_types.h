// Registers the online profile's components, records and enumerations with the type registry,
// under the names that scene data and button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game::online {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::online
