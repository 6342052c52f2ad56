// The clip table of a scene: every sound the game's own code plays is one of these named clips,
// handed to the sound manager. Each scene that plays sounds carries one; the table of the
// current scene is reachable through Instance.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"

namespace game {

class AudioClipsSource : public engine::Behaviour {
 public:
  using Clip = engine::Ref<engine::AudioClip>;

  static engine::Ref<AudioClipsSource> Instance;

  Clip MainMenuClip;
  Clip LevelSelectionClip;
  Clip GamePlayClip;
  Clip PlayButtonClick;
  Clip CloseButtonClip;
  Clip GenericButtonClip;
  Clip LevelFailedClip;
  Clip LevelSuccessClip;
  Clip AchievementUnlockedClip;
  Clip JumpScars;
  Clip typewritterEfect;
  Clip grab;
  Clip Door;
  Clip LockedLock;
  Clip PlayerDead;
  Clip PowerButton;
  Clip SirenHead;

  void awake() override;
  void on_destroy() override;

  static void describe(engine::TypeBuilder<AudioClipsSource>& t);
};

}  // namespace game
