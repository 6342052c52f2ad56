// Adds the animation module's types (the animator, its controller asset and the controller's
// records and enums) to a type registry, so scene data can create and configure them by name.
#pragma once

#include "engine/core/reflection.h"

namespace engine::animation {

void register_types(TypeRegistry& registry);

}  // namespace engine::animation
