// The one place that knows every module with registered types: each app calls this once at
// start, before it loads any scene.
#pragma once

#include "engine/core/reflection.h"

void register_all_types(engine::TypeRegistry& registry);
