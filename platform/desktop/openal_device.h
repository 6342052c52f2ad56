// Sound output through OpenAL: the engine's voices become OpenAL sources. Time is kept exactly
// as the null device keeps it (a voice ends after its clip's length, whatever the sound card
// does), so the game runs the same with and without sound. Clips that ship without samples are
// made from their recipes on a worker thread, before they are first needed where possible.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/null_audio_device.h"
#include "platform/desktop/synth.h"

namespace platform {

class OpenAlAudioDevice final : public engine::AudioDevice {
 public:
  static constexpr int kSampleRate = 44100;

  // Opens the system's default output. Null, with the reason in `error`, when there is none.
  static std::unique_ptr<OpenAlAudioDevice> open(std::string& error);
  ~OpenAlAudioDevice() override;

  engine::VoiceId start_voice(const engine::VoiceRequest& request) override;
  void stop_voice(engine::VoiceId voice) override;
  void set_voice_volume(engine::VoiceId voice, float volume) override;
  void set_voice_pitch(engine::VoiceId voice, float pitch) override;
  void set_voice_looping(engine::VoiceId voice, bool loop) override;
  void set_voice_paused(engine::VoiceId voice, bool paused) override;
  void set_voice_position(engine::VoiceId voice, engine::Vec3 position) override;
  bool voice_alive(engine::VoiceId voice) const override { return clock_.voice_alive(voice); }
  double voice_time(engine::VoiceId voice) const override { return clock_.voice_time(voice); }
  void set_listener(const engine::ListenerState& listener) override;
  void update(const engine::AudioTick& tick) override;

  // Starts making the clip's samples in the background if it needs them made.
  void prepare(const engine::AudioClip& clip);
  // Blocks until everything asked for so far is made and uploaded (tests and start-up).
  void finish_preparing();

  // Voices that are sounding through an OpenAL source right now.
  int sounding_sources() const;
  // Recipes that could not be read, as "clip: problem"; each is reported once.
  const std::vector<std::string>& recipe_problems() const { return problems_; }
  const std::string& device_name() const { return device_name_; }

 private:
  struct Buffer {
    unsigned id = 0;
    bool ready = false;
    bool pending = false;
  };
  struct Voice {
    std::string key;
    unsigned source = 0;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool paused = false;
    bool spatial = false;
    engine::Vec3 position;
    float min_distance = 1;
    float max_distance = 500;
  };
  struct Job {
    std::string key;
    std::string clip;
    std::string recipe;
    double duration = 0;
  };
  struct Made {
    std::string key;
    std::string clip;
    std::vector<float> samples;
    std::string error;
  };

  OpenAlAudioDevice() = default;
  // The buffer for the clip, made or on its way; null for a clip with nothing to play.
  Buffer* buffer_for(const engine::AudioClip& clip, std::string& key);
  void upload(Buffer& buffer, const std::vector<float>& samples, int rate);
  void collect_made();
  void start_source(engine::VoiceId id, Voice& voice);
  void release_source(Voice& voice);
  void worker_loop();
  // Makes queued recipes on the calling thread, at most `budget` samples' worth at a time (a
  // recipe left unfinished goes on at the next call); false when none was waiting.
  bool make_next(std::int64_t budget = INT64_MAX);

  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::string device_name_;
  engine::NullAudioDevice clock_;
  std::map<std::string, Buffer> buffers_;
  std::map<engine::VoiceId, Voice> voices_;
  std::vector<unsigned> free_sources_;
  int source_count_ = 0;
  std::vector<std::string> problems_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job> jobs_;
  std::vector<Made> made_;
  int busy_ = 0;
  bool stopping_ = false;
  std::thread worker_;
  // Without the worker: the recipe being made a slice at a time.
  struct Making {
    Job job;
    Synthesis synthesis;
  };
  std::optional<Making> making_;
};

}  // namespace platform
