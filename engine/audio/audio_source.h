// A sound emitter on an object: its own clip (played, looped, paused, stopped) plus any number
// of overlapping one-shots. A switched-off source (component disabled or object inactive) is
// silent: switching it off stops everything on it, and while off it starts nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/game_object.h"

namespace engine {

class AudioSystem;

class AudioSource final : public Component {
 public:
  ~AudioSource() override;

  // Names this source in recordings and logs; the object's name when empty. Lets two sources
  // on one object be told apart.
  const std::string& label() const { return label_; }
  void set_label(std::string label) { label_ = std::move(label); }
  std::string_view source_name() const;

  Ref<AudioClip> clip() const { return clip_; }
  // A different clip stops the source's own clip (one-shots play on); play() starts the new one.
  void set_clip(Ref<AudioClip> clip);
  bool loop() const { return loop_; }
  void set_loop(bool loop);
  // 0 to 1; data outside that range is clamped where it is used.
  float volume() const { return clamp01(volume_); }
  void set_volume(float volume);
  bool mute() const { return mute_; }
  // A muted source goes on playing, inaudibly.
  void set_mute(bool mute);
  float pitch() const;
  void set_pitch(float pitch);
  // Plays the clip each time the source is switched on (on by default, as in common engines:
  // switching a music source off and on again brings the music back).
  bool play_on_awake() const { return play_on_awake_; }
  void set_play_on_awake(bool play) { play_on_awake_ = play; }
  float spatial_blend() const { return clamp01(spatial_blend_); }
  void set_spatial_blend(float blend) { spatial_blend_ = clamp01(blend); }
  float min_distance() const { return min_distance_; }
  float max_distance() const { return max_distance_; }
  void set_distances(float min_distance, float max_distance);

  // Starts the source's clip from the beginning (restarting it if it was playing). Does
  // nothing without a clip or while switched off.
  void play();
  // Plays `clip` once over whatever this source plays, at volume × volume_scale, without
  // touching the source's own clip. Does nothing while switched off.
  void play_one_shot(const AudioClip& clip, float volume_scale = 1);
  // Silences the source: its own clip and every one-shot.
  void stop();
  // Holds the clip and the one-shots where they are; unpause() carries on.
  void pause();
  void unpause();

  // Whether the source's own clip is sounding (not paused, not ended). One-shots do not count.
  bool is_playing() const;
  bool is_paused() const { return paused_; }
  // One-shots still sounding.
  int one_shots_playing() const;
  // Seconds into the source's own clip.
  double time() const;

  static void describe(TypeBuilder<AudioSource>& t);

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class AudioSystem;
  struct OneShot {
    VoiceId voice = 0;
    float scale = 1;
  };

  AudioDevice* device() const;
  VoiceRequest request(const AudioClip& clip, float volume, bool loop, bool one_shot) const;
  float gain() const { return mute_ ? 0.0f : volume(); }
  void push_volumes();
  void stop_main();
  // After the device's tick: forgets voices that have ended.
  void prune(const AudioDevice& device);
  // The device is going away: its voices go with it.
  void forget_voices();

  std::string label_;
  Ref<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1;
  bool mute_ = false;
  float pitch_ = 1;
  bool play_on_awake_ = true;
  float spatial_blend_ = 0;
  float min_distance_ = 1;
  float max_distance_ = 500;

  VoiceId main_ = 0;
  std::vector<OneShot> one_shots_;
  bool paused_ = false;
  AudioSystem* system_ = nullptr;  // set while switched on
};

// Where the game hears from. The first one switched on is used; without one, voices are heard
// from the world origin.
class AudioListener final : public Component {
 public:
  ~AudioListener() override;
  static void describe(TypeBuilder<AudioListener>&) {}

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;
};

}  // namespace engine
