// Registers the collider, body and controller types for scene data.
#pragma once

#include "engine/core/reflection.h"

namespace engine::physics {

void register_types(TypeRegistry& registry);

}  // namespace engine::physics
