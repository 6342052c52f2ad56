/*
 * Adds FadeIn and eyeOpener to the caller's registry, each under its own class name.
 */
#include "game/gameplay_ui/register_gameplay_ui_types.h"

#include "game/gameplay_ui/eye_opener.h"
#include "game/gameplay_ui/fade_in.h"

namespace game {

void register_gameplay_ui_types(engine::TypeRegistry& registry) {
  registry.add<FadeIn>("FadeIn");
  registry.add<eyeOpener>("eyeOpener");
}

}  // namespace game
