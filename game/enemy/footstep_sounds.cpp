#include "game/enemy/footstep_sounds.h"

#include "engine/core/world.h"
#include "game/core/sound_manager.h"

namespace game {

void FootstepSounds::describe(engine::TypeBuilder<FootstepSounds>& t) {
  t.field("source", &FootstepSounds::source)
      .required()
      .field("clip", &FootstepSounds::clip)
      .required()
      .field("volume", &FootstepSounds::volume)
      .method("Footstep", &FootstepSounds::Footstep);
}

void FootstepSounds::Footstep() {
  // Only a sound manager already running has switches to honour; a footstep never creates one.
  if (const SoundManager* sounds = game_object().world().find_object_of_type<SoundManager>())
    if (!sounds->EnableSounds() || !sounds->EffectsEnabled()) return;
  source->play_one_shot(*clip, volume);
}

}  // namespace game
