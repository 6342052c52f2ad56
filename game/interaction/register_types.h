// Registers the player-interaction components (the crosshair probe, grabbing and pick-ups,
// doors, trigger zones and set pieces) under the names scene data and button bindings use.
#pragma once

#include "engine/core/reflection.h"

namespace game::interaction {

void register_types(engine::TypeRegistry& registry);

}  // namespace game::interaction
