// Registers the houses' own components with the type registry, under their scene-data names.
#pragma once

#include "engine/core/reflection.h"

namespace game::houses {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::houses
