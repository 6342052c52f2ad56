#include "game/core/sound_manager.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>

#include "engine/core/log.h"
#include "engine/settings/settings_store.h"

namespace game {

namespace {

const char* bool_text(bool value) { return value ? "True" : "False"; }

// Reads "True"/"False" the way the stored text was written, ignoring letter case and
// surrounding blanks. Returns false when the text is no boolean.
bool parse_bool(const std::string& text, bool& out) {
  auto blank = [](unsigned char c) { return std::isspace(c) != 0 || c == '\0'; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  std::string word = first < last ? std::string(first, last) : std::string();
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (word == "true") {
    out = true;
    return true;
  }
  if (word == "false") {
    out = false;
    return true;
  }
  return false;
}

engine::Ref<engine::AudioSource> add_source(engine::GameObject& owner, const char* label) {
  // Both sources sit on the manager's own object; the label keeps the two channels apart in the
  // audio device's recordings and logs.
  auto& source = owner.add_component<engine::AudioSource>();
  source.set_label(label);
  // What a source switched back on plays is the manager's decision (the loop it was playing,
  // and only while its channel is open), not the source's.
  source.set_play_on_awake(false);
  return source;
}

}  // namespace

void SoundManager::awake() {
  _FGAudioSource = add_source(game_object(), "(AudioSource)FG");
  _BGAudioSource = add_source(game_object(), "(AudioSource)BG");

  const std::string stored =
      engine::settings().get_string(kSoundsSettingsKey, bool_text(_soundEnabled));
  bool value = true;
  if (parse_bool(stored, value))
    _soundEnabled = value;
  else
    engine::log::warning("SoundManager: the stored value '" + stored + "' under '" +
                         kSoundsSettingsKey + "' is not True or False; sounds stay on.");
  restore_channels();
}

void SoundManager::restore_channels() {
  engine::SettingsStore& stored = engine::settings();
  for (auto [key, flag, channel] : {std::tuple{kMusicSettingsKey, &_musicEnabled, &music_},
                                    std::tuple{kEffectsSettingsKey, &_effectEnabled, &effects_}}) {
    if (!stored.has(key)) continue;
    bool value = true;
    if (!parse_bool(stored.get_string(key), value)) continue;
    *flag = value;
    switch_channel(*channel, value);
  }
  if (stored.has(kMusicVolumeKey)) MusicVolume(stored.get_float(kMusicVolumeKey, 1.0f));
  if (stored.has(kEffectsVolumeKey)) EffectsVolume(stored.get_float(kEffectsVolumeKey, 1.0f));
}

void SoundManager::PlayEffect(engine::Ref<engine::AudioClip> _clip) {
  if (!effects_open() || !_clip) return;
  _FGAudioSource->play_one_shot(*_clip, 1.0f);
}

void SoundManager::PlayEffect(engine::Ref<engine::AudioClip> _clip, bool status) {
  _FGAudioSource->set_clip(_clip);
  _FGAudioSource->set_loop(status);
  _FGAudioSource->play();
}

void SoundManager::PlayBackgroundMusic(engine::Ref<engine::AudioClip> _clip) {
  if (!music_open() || !_clip) return;
  _BGAudioSource->set_clip(_clip);
  _BGAudioSource->set_loop(true);
  _BGAudioSource->play();
}

void SoundManager::Play() {
  if (!_defaultBGClip) {
    engine::log::warning("Default Audio Clip is required for SoundManager ");
    return;
  }
  PlayBackgroundMusic(_defaultBGClip);
}

void SoundManager::PlayVocal(engine::Ref<engine::AudioClip> _clip) {
  if (!effects_open() || !_clip) return;
  _FGAudioSource->stop();
  _FGAudioSource->set_clip(_clip);
  _FGAudioSource->play();
}

void SoundManager::StopEffect(engine::Ref<engine::AudioClip>) { _FGAudioSource->stop(); }

bool SoundManager::IsEffectsPlaying() const { return _FGAudioSource->is_playing(); }

void SoundManager::switch_channel(Channel& channel, bool on) {
  engine::AudioSource& source = **channel.source;
  if (source.enabled() == on) return;
  // Switching a source off stops it; remember a loop so that switching on brings it back.
  if (!on) channel.resume_loop = source.is_playing() && source.loop();
  source.set_enabled(on);
}

void SoundManager::resume_channel(Channel& channel, bool open) {
  engine::AudioSource& source = **channel.source;
  if (!channel.resume_loop || !open || !source.enabled()) return;
  channel.resume_loop = false;
  source.play();
}

void SoundManager::EnableSounds(bool value) {
  const bool changed = value != _soundEnabled;
  _soundEnabled = value;
  // The master flag never overrides a channel that its own switch has turned off.
  switch_channel(music_, value && _musicEnabled);
  switch_channel(effects_, _soundEnabled && _effectEnabled);
  resume_channel(music_, music_open());
  resume_channel(effects_, effects_open());
  if (changed) PersistSetting();
}

void SoundManager::MusicEnabled(bool value) {
  const bool changed = value != _musicEnabled;
  _musicEnabled = value;
  switch_channel(music_, value);
  resume_channel(music_, music_open());
  if (changed) {
    engine::settings().set_string(kMusicSettingsKey, bool_text(value));
    engine::settings().save();
  }
}

void SoundManager::EffectsEnabled(bool value) {
  const bool changed = value != _effectEnabled;
  _effectEnabled = value;
  switch_channel(effects_, value);
  resume_channel(effects_, effects_open());
  if (changed) {
    engine::settings().set_string(kEffectsSettingsKey, bool_text(value));
    engine::settings().save();
  }
}

// A slider calls these at every step of a drag, so they only note the value; it reaches the
// disk with the next save (the settings panel's close, a switch, the master flag).
void SoundManager::MusicVolume(float value) {
  _musicVolume = std::max(value, 0.0f);
  _BGAudioSource->set_volume(std::clamp(_musicVolume, 0.0f, 1.0f));
  engine::settings().set_float(kMusicVolumeKey, _musicVolume);
}

void SoundManager::EffectsVolume(float value) {
  _effectsVolume = std::max(value, 0.0f);
  _FGAudioSource->set_volume(std::clamp(_effectsVolume, 0.0f, 1.0f));
  engine::settings().set_float(kEffectsVolumeKey, _effectsVolume);
}

float SoundManager::music_volume() const { return _BGAudioSource->volume(); }

float SoundManager::effects_volume() const { return _FGAudioSource->volume(); }

void SoundManager::PersistSetting() {
  engine::settings().set_string(kSoundsSettingsKey, bool_text(_soundEnabled));
  engine::settings().save();
}

void SoundManager::describe(engine::TypeBuilder<SoundManager>& t) {
  using Self = SoundManager;
  t.field("_defaultBGClip", &Self::_defaultBGClip)
      .field("_soundEnabled", &Self::_soundEnabled)
      .field("_effectEnabled", &Self::_effectEnabled)
      .field("_musicEnabled", &Self::_musicEnabled)
      .field("_BGAudioSource", &Self::_BGAudioSource)
      .field("_FGAudioSource", &Self::_FGAudioSource)
      .field("_effectsVolume", &Self::_effectsVolume)
      .field("_musicVolume", &Self::_musicVolume)
      .method("Play", &Self::Play)
      .method("Pause", &Self::Pause)
      .method("Resume", &Self::Resume)
      .method("PersistSetting", &Self::PersistSetting)
      .method("EnableSounds", static_cast<void (Self::*)(bool)>(&Self::EnableSounds))
      .method("MusicEnabled", static_cast<void (Self::*)(bool)>(&Self::MusicEnabled))
      .method("EffectsEnabled", static_cast<void (Self::*)(bool)>(&Self::EffectsEnabled))
      .method("MusicVolume", &Self::MusicVolume)
      .method("EffectsVolume", &Self::EffectsVolume);
}

}  // namespace game
