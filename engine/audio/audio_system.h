// The audio side of the frame: owns the device (the null device unless a platform installs a
// real one), advances it once per frame in real time, and keeps the listener and positioned
// voices up to date.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/world.h"

namespace engine {

class AudioSource;
class AudioListener;

class AudioSystem final : public System {
 public:
  AudioSystem();
  ~AudioSystem() override;

  AudioDevice& device() { return *device_; }
  // The device when it is the null one (the default); null once a real device is installed.
  NullAudioDevice* null_device() { return dynamic_cast<NullAudioDevice*>(device_.get()); }
  // Installs another device. Everything playing on the old one stops with it.
  void set_device(std::unique_ptr<AudioDevice> device);

  // Master gain over all sound, 0 to 1.
  float volume() const { return volume_; }
  void set_volume(float volume) { volume_ = clamp01(volume); }

  const std::vector<AudioSource*>& sources() const { return sources_; }
  AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

  // Advances the device at the start of the frame, so a clip started during frame N has
  // played frame N+1's delta when scripts look at it in frame N+1.
  void input(World& world) override;
  void late(World& world) override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void add(AudioSource& source);
  void remove(AudioSource& source);
  void add(AudioListener& listener);
  void remove(AudioListener& listener);

  std::unique_ptr<AudioDevice> device_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  float volume_ = 1;
};

// The world's audio system, created on first use.
inline AudioSystem& audio_system(World& world) { return world.system<AudioSystem>(); }

}  // namespace engine
