#include "game/core/audio_clips_source.h"

#include "engine/core/world.h"

namespace game {

engine::Ref<AudioClipsSource> AudioClipsSource::Instance;

void AudioClipsSource::awake() {
  // A second table while one is registered stays an ordinary scene component: it neither
  // takes over nor outlives its scene.
  if (!Instance) Instance = this;
}

void AudioClipsSource::on_destroy() {
  if (Instance.get() != this) return;
  // When the registered table goes while another scene's table already woke up (a scene that
  // was loaded before the old one was unloaded), that one takes over.
  Instance = nullptr;
  for (AudioClipsSource* other : game_object().world().find_objects_of_type<AudioClipsSource>())
    if (other != this && !other->game_object().is_destroy_pending()) {
      Instance = other;
      break;
    }
}

void AudioClipsSource::describe(engine::TypeBuilder<AudioClipsSource>& t) {
  using Self = AudioClipsSource;
  t.field("MainMenuClip", &Self::MainMenuClip)
      .field("LevelSelectionClip", &Self::LevelSelectionClip)
      .field("GamePlayClip", &Self::GamePlayClip)
      .field("PlayButtonClick", &Self::PlayButtonClick)
      .field("CloseButtonClip", &Self::CloseButtonClip)
      .field("GenericButtonClip", &Self::GenericButtonClip)
      .field("LevelFailedClip", &Self::LevelFailedClip)
      .field("LevelSuccessClip", &Self::LevelSuccessClip)
      .field("AchievementUnlockedClip", &Self::AchievementUnlockedClip)
      .field("JumpScars", &Self::JumpScars)
      .field("typewritterEfect", &Self::typewritterEfect)
      .field("grab", &Self::grab)
      .field("Door", &Self::Door)
      .field("LockedLock", &Self::LockedLock)
      .field("PlayerDead", &Self::PlayerDead)
      .field("PowerButton", &Self::PowerButton)
      .field("SirenHead", &Self::SirenHead);
}

}  // namespace game
