/*
 * Keeps lists of the sources and listeners that have joined, and drives the device for them. Each
 * frame input() ticks the device and prunes ended voices, then late() sends the listener state and
 * the positions of spatial sources. The lists hold plain pointers: members remove themselves when
 * disabled or destroyed, and the destructor clears their back pointers if the system goes first.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_source.h"

namespace engine {

AudioSystem::AudioSystem() : device_(std::make_unique<NullAudioDevice>()) {}

AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) {
    s->forget_voices();
    s->system_ = nullptr;
  }
  for (AudioListener* l : listeners_) l->system_ = nullptr;
}

void AudioSystem::set_device(std::unique_ptr<AudioDevice> device) {
  if (!device) device = std::make_unique<NullAudioDevice>();
  // Stops go to the old device, so they must run before device_ is replaced. The sources stay
  // joined and can play on the new device at once.
  for (AudioSource* s : sources_) s->stop();
  for (AudioSource* s : sources_) s->forget_voices();
  device_ = std::move(device);
}

void AudioSystem::input(World& world) {
  device_->update({world.time().unscaled_delta_time, world.time().frame_count});
  for (AudioSource* s : sources_) s->prune(*device_);
}

void AudioSystem::late(World&) {
  ListenerState state;
  if (AudioListener* l = listener()) {
    state.position = l->transform().position();
    state.rotation = l->transform().rotation();
  }
  state.volume = volume_;
  device_->set_listener(state);
  for (AudioSource* s : sources_) {
    if (s->spatial_blend() <= 0 || (!s->main_ && s->one_shots_.empty())) continue;
    Vec3 p = s->transform().position();
    if (s->main_) device_->set_voice_position(s->main_, p);
    for (auto& o : s->one_shots_) device_->set_voice_position(o.voice, p);
  }
}

void AudioSystem::add(AudioSource& source) {
  if (source.system_) return;
  source.system_ = this;
  sources_.push_back(&source);
}

void AudioSystem::remove(AudioSource& source) {
  std::erase(sources_, &source);
  source.system_ = nullptr;
}

void AudioSystem::add(AudioListener& listener) {
  if (listener.system_) return;
  listener.system_ = this;
  listeners_.push_back(&listener);
}

void AudioSystem::remove(AudioListener& listener) {
  std::erase(listeners_, &listener);
  listener.system_ = nullptr;
}

}  // namespace engine
