// Adds the audio module's types (clips, sources, the listener) to a type registry, so scene
// data can create and configure them by name.
#pragma once

#include "engine/core/reflection.h"

namespace engine::audio {

void register_types(TypeRegistry& registry);

}  // namespace engine::audio
