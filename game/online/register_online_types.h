// Registers the online profile's components, records and enumerations with the type registry,
// under the names that scene data and button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game {

void register_online_types(engine::TypeRegistry& registry);

}  // namespace game
