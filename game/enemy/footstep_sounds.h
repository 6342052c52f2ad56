// Footfalls of a walking character, heard from where it stands: animation events of its walk
// and run clips call Footstep(), which plays the clip once on a positional source of the
// character (its spatial blend and distances are scene data). The player's sound and effects
// switches silence them as they silence every other effect.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"

namespace game {

class FootstepSounds : public engine::Behaviour {
 public:
  engine::Ref<engine::AudioSource> source;
  engine::Ref<engine::AudioClip> clip;
  float volume = 1;

  void Footstep();

  static void describe(engine::TypeBuilder<FootstepSounds>& t);
};

}  // namespace game
