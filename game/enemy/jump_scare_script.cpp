#include "game/enemy/jump_scare_script.h"

#include "game/core/audio_clips_source.h"
#include "game/core/sound_manager.h"

namespace game {

void JumpScareScript::describe(engine::TypeBuilder<JumpScareScript>&) {}

void JumpScareScript::on_enable() {
  // A rig switched on while its scene is still waking has no clip table yet: nothing to play.
  if (!AudioClipsSource::Instance) return;
  SoundManager::Instance()->PlayEffect(AudioClipsSource::Instance->JumpScars);
}

}  // namespace game
