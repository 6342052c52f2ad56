// Registers the ad manager and its enumerations with the type registry, under the names that
// scene data and button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game::ads {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::ads
