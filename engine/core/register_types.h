// Registers the core's own component types (the transform every object carries) for scene data.
#pragma once

#include "engine/core/reflection.h"

namespace engine::core {

void register_types(TypeRegistry& registry);

}  // namespace engine::core
