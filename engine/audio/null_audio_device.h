// An audio device that makes no sound but keeps time like a real one (a clip ends after its
// length; loops go on), and records every play, one-shot and stop so tests can see what the
// game asked to hear.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

enum class AudioEventKind { Play, OneShot, Stop };

struct AudioEvent {
  AudioEventKind kind = AudioEventKind::Play;
  std::string source;  // object name of the source
  std::string clip;
  bool loop = false;
  float volume = 1;
  std::int64_t frame = 0;
  bool operator==(const AudioEvent&) const = default;
};

std::string_view audio_event_kind_name(AudioEventKind kind);

class NullAudioDevice final : public AudioDevice {
 public:
  struct Voice {
    VoiceId id = 0;
    std::string source;
    std::string clip;
    double length = 0;
    double elapsed = 0;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool one_shot = false;
    bool paused = false;
    Vec3 position;
  };

  VoiceId start_voice(const VoiceRequest& request) override;
  void stop_voice(VoiceId voice) override;
  void set_voice_volume(VoiceId voice, float volume) override;
  void set_voice_pitch(VoiceId voice, float pitch) override;
  void set_voice_looping(VoiceId voice, bool loop) override;
  void set_voice_paused(VoiceId voice, bool paused) override;
  void set_voice_position(VoiceId voice, Vec3 position) override;
  bool voice_alive(VoiceId voice) const override { return find(voice) != nullptr; }
  double voice_time(VoiceId voice) const override;
  void set_listener(const ListenerState& listener) override { listener_ = listener; }
  void update(const AudioTick& tick) override;

  // Live voices in the order they started.
  const std::vector<Voice>& voices() const { return voices_; }
  const Voice* find(VoiceId voice) const;
  // Voices sounding (alive and not paused), optionally only those of one source.
  std::size_t sounding(std::string_view source = {}) const;
  const ListenerState& listener() const { return listener_; }

  // The most recent events, oldest first; only the last `event_limit` are kept so that a long
  // headless run does not grow without bound.
  const std::deque<AudioEvent>& events() const { return events_; }
  void clear_events() { events_.clear(); }
  void set_event_limit(std::size_t limit);
  std::int64_t frame() const { return frame_; }

 private:
  Voice* find_mutable(VoiceId voice);
  void record(AudioEvent event);

  std::vector<Voice> voices_;
  std::deque<AudioEvent> events_;
  std::size_t event_limit_ = 4096;
  VoiceId next_id_ = 1;
  std::int64_t frame_ = 0;
  ListenerState listener_;
};

}  // namespace engine
