// The sound output the engine talks to. Sources turn play, one-shot and stop into voices on a
// device; the null device keeps time without making a sound, and a platform back end (OpenAL
// on the desktop) mixes the voices for real.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/math.h"

namespace engine {

class AudioClip;

// 0 never names a voice: start_voice returns it when nothing could start.
using VoiceId = std::uint64_t;

struct VoiceRequest {
  // Valid for the call only. Devices that keep the samples copy them, or cache them under
  // (clip.id(), clip.revision()).
  const AudioClip* clip = nullptr;
  float volume = 1;  // final gain of the voice, 0 and up (source volume × one-shot scale)
  float pitch = 1;
  bool loop = false;
  bool one_shot = false;    // an overlapping one-shot rather than the source's own clip
  std::string source;       // the source's object name, for logs and recordings
  float spatial_blend = 0;  // 0: plain stereo; 1: fully positioned at `position`
  Vec3 position;
  float min_distance = 1;
  float max_distance = 500;
};

struct ListenerState {
  Vec3 position;
  Quat rotation;
  float volume = 1;  // master gain over every voice
};

struct AudioTick {
  double unscaled_delta = 0;  // sound plays in real time, whatever the time scale
  std::int64_t frame = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  virtual VoiceId start_voice(const VoiceRequest& request) = 0;
  // Stopping a voice that has ended or never existed does nothing.
  virtual void stop_voice(VoiceId voice) = 0;
  virtual void set_voice_volume(VoiceId voice, float volume) = 0;
  virtual void set_voice_pitch(VoiceId voice, float pitch) = 0;
  virtual void set_voice_looping(VoiceId voice, bool loop) = 0;
  virtual void set_voice_paused(VoiceId voice, bool paused) = 0;
  virtual void set_voice_position(VoiceId voice, Vec3 position) = 0;
  // True while the voice is sounding or paused; false once it has ended or been stopped.
  virtual bool voice_alive(VoiceId voice) const = 0;
  // Seconds into the clip (wrapped for loops); 0 for a voice that is not alive.
  virtual double voice_time(VoiceId voice) const = 0;

  virtual void set_listener(const ListenerState& listener) = 0;
  // Once per frame, before the frame's scripts run.
  virtual void update(const AudioTick& tick) = 0;
};

}  // namespace engine
