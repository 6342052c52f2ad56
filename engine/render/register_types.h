// Adds the rendering data types (cameras, mesh renderers, materials, lights, render settings
// and their enums and records) to a type registry, so scene data can create and configure them.
#pragma once

#include "engine/core/reflection.h"

namespace engine::render {

void register_types(TypeRegistry& registry);

}  // namespace engine::render
