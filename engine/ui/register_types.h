// Registers the UI's component and asset types, and their enumerations, for scene data.
#pragma once

#include "engine/core/reflection.h"

namespace engine::ui {

void register_types(TypeRegistry& registry);

}  // namespace engine::ui
