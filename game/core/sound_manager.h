// The one sound manager of the run: background music loops on one source, effects on another.
// It is reached through Singleton<SoundManager>::Instance(), which creates it on first use.
// A stored on/off flag gates everything; the music and effects switches each gate and switch
// their own channel, and a channel switched back on resumes the loop it was playing. The
// switches are stored as they change, the volumes with the next save of the settings.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "game/core/singleton.h"

namespace game {

class SoundManager : public Singleton<SoundManager> {
 public:
  static constexpr const char* kSoundsSettingsKey = "sounds_settings_key";
  // The two channel switches ("True"/"False") and the two volumes (floats), kept beside the
  // master flag and restored when the manager is created.
  static constexpr const char* kMusicSettingsKey = "music_settings_key";
  static constexpr const char* kEffectsSettingsKey = "effects_settings_key";
  static constexpr const char* kMusicVolumeKey = "music_volume_key";
  static constexpr const char* kEffectsVolumeKey = "effects_volume_key";

  engine::Ref<engine::AudioClip> _defaultBGClip;

  void awake() override;

  // Plays the clip once over whatever plays on the effects source.
  void PlayEffect(engine::Ref<engine::AudioClip> _clip);
  // Makes the clip the effects source's own and plays it, looping if `status`; the on/off flags
  // are not consulted.
  void PlayEffect(engine::Ref<engine::AudioClip> _clip, bool status);
  // Loops the clip on the background source from its beginning.
  void PlayBackgroundMusic(engine::Ref<engine::AudioClip> _clip);
  // Loops the default background clip.
  void Play();
  // Replaces the effects source's own clip and plays it.
  void PlayVocal(engine::Ref<engine::AudioClip> _clip);
  // Silences the effects source, one-shots included; the clip is not looked at.
  void StopEffect(engine::Ref<engine::AudioClip> _clip);
  bool IsEffectsPlaying() const;

  // The stored flag. Setting it switches both sources (each only as far as its own switch
  // allows) and saves the flag when it changed.
  bool EnableSounds() const { return _soundEnabled; }
  void EnableSounds(bool value);
  bool MusicEnabled() const { return _musicEnabled; }
  void MusicEnabled(bool value);
  bool EffectsEnabled() const { return _effectEnabled; }
  void EffectsEnabled(bool value);
  // Stored as given but not below 0; applied clamped to 0..1.
  void MusicVolume(float value);
  void EffectsVolume(float value);
  // The volumes the channels play at now (1 until one is set).
  float music_volume() const;
  float effects_volume() const;
  engine::Ref<engine::AudioClip> DefaultBGClip() const { return _defaultBGClip; }
  void DefaultBGClip(engine::Ref<engine::AudioClip> clip) { _defaultBGClip = clip; }

  void Pause() { EnableSounds(false); }
  void Resume() { EnableSounds(true); }
  // Stores the flag as "True" or "False" and writes the stored settings at once.
  void PersistSetting();

  static void describe(engine::TypeBuilder<SoundManager>& t);

 private:
  // A source and the loop it was playing when it was switched off, to resume on switching on.
  struct Channel {
    engine::Ref<engine::AudioSource>* source;
    bool resume_loop = false;
  };

  void switch_channel(Channel& channel, bool on);
  // The channel switches and volumes a player chose in an earlier run.
  void restore_channels();
  void resume_channel(Channel& channel, bool open);
  bool music_open() const { return _soundEnabled && _musicEnabled; }
  bool effects_open() const { return _soundEnabled && _effectEnabled; }

  bool _soundEnabled = true;
  bool _effectEnabled = true;
  bool _musicEnabled = true;
  engine::Ref<engine::AudioSource> _BGAudioSource;
  engine::Ref<engine::AudioSource> _FGAudioSource;
  float _effectsVolume = 0;
  float _musicVolume = 0;

  Channel music_{&_BGAudioSource};
  Channel effects_{&_FGAudioSource};
};

}  // namespace game
