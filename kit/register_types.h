// Registers the kit's components with the type registry under the names scene data uses.
#pragma once

#include "engine/core/reflection.h"

namespace kit {

void register_types(engine::TypeRegistry& registry);

}  // namespace kit
