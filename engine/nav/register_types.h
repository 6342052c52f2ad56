// Registers the navigation components (surfaces, agents, obstacles) for scene data.
#pragma once

#include "engine/core/reflection.h"

namespace engine::nav {

void register_types(TypeRegistry& registry);

}  // namespace engine::nav
