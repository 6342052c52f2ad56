/*
 * Turns calls on a source into voices on the world's audio device and keeps their ids: one for the
 * source's own clip and a list for one-shots. Both play calls go through device(), which refuses
 * while the source is switched off and joins the audio system if needed; request() then packs the
 * current settings. Later volume, pitch, loop and pause changes are pushed to the held ids. After
 * each device tick the system has the source drop ids whose voices ended.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"

namespace engine {

namespace {
constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 3.0f;
}  // namespace

AudioSource::~AudioSource() {
  // The pointer is also null when the audio system was destroyed first, since its destructor
  // clears it; there is then no device left to call.
  if (!system_) return;
  stop();
  system_->remove(*this);
}

std::string_view AudioSource::source_name() const {
  return label_.empty() ? std::string_view(game_object().name()) : std::string_view(label_);
}

void AudioSource::set_clip(Ref<AudioClip> clip) {
  // Setting the same clip again must not cut off a voice that is playing it.
  if (clip == clip_) return;
  clip_ = clip;
  stop_main();
}

void AudioSource::set_loop(bool loop) {
  loop_ = loop;
  if (main_ && system_) system_->device().set_voice_looping(main_, loop);
}

void AudioSource::set_volume(float volume) {
  volume_ = clamp01(volume);
  push_volumes();
}

void AudioSource::set_mute(bool mute) {
  mute_ = mute;
  push_volumes();
}

// Clamped again on reading because describe() exposes pitch_ as a plain field, so loaded data can
// skip set_pitch(). A stored 0 reads as 0.05.
float AudioSource::pitch() const { return std::clamp(pitch_, kMinPitch, kMaxPitch); }

void AudioSource::set_pitch(float pitch) {
  pitch_ = std::clamp(pitch, kMinPitch, kMaxPitch);
  if (!system_) return;
  if (main_) system_->device().set_voice_pitch(main_, pitch_);
  for (auto& s : one_shots_) system_->device().set_voice_pitch(s.voice, pitch_);
}

void AudioSource::set_distances(float min_distance, float max_distance) {
  min_distance_ = std::max(0.0f, min_distance);
  // The far distance is raised to the near one if it is smaller: (10, 5) is kept as 10 and 10.
  max_distance_ = std::max(min_distance_, max_distance);
}

// Switched on means the object is active and the component enabled. That is tested here
// rather than waiting for this component's own enable step, so that a script enabling the
// object can play the source from its on_enable whatever the component order.
AudioDevice* AudioSource::device() const {
  if (!enabled() || !game_object().active_in_hierarchy() || game_object().is_destroy_pending())
    return nullptr;
  // Joining the system changes system_, which this const method could not do otherwise.
  auto* self = const_cast<AudioSource*>(this);
  if (!system_) audio_system(game_object().world()).add(*self);
  return &system_->device();
}

VoiceRequest AudioSource::request(const AudioClip& clip, float volume, bool loop,
                                  bool one_shot) const {
  VoiceRequest r;
  r.clip = &clip;
  r.volume = volume;
  r.pitch = pitch();
  r.loop = loop;
  r.one_shot = one_shot;
  r.source = std::string(source_name());
  // The accessor clamps to 0..1, which matters for values loaded straight into the field.
  r.spatial_blend = spatial_blend();
  r.position = transform().position();
  r.min_distance = min_distance_;
  r.max_distance = max_distance_;
  return r;
}

void AudioSource::play() {
  AudioDevice* d = device();
  if (!d) return;
  const AudioClip* c = clip_.get();
  if (!c) return;
  // Stop first: main_ holds a single id, so starting the new voice before this would lose the old
  // id and leave that voice sounding with no way to stop it.
  stop_main();
  if (paused_) {
    // Playing a paused source brings its one-shots back too, as unpause would.
    for (auto& s : one_shots_) d->set_voice_paused(s.voice, false);
    paused_ = false;
  }
  main_ = d->start_voice(request(*c, gain(), loop_, false));
}

void AudioSource::play_one_shot(const AudioClip& clip, float volume_scale) {
  AudioDevice* d = device();
  if (!d) return;
  // Only the lower end is limited. A scale of 2 at gain 0.5 asks for volume 1.0, and the scale is
  // stored so that push_volumes() can work it out again.
  float scale = std::max(0.0f, volume_scale);
  VoiceId v = d->start_voice(request(clip, gain() * scale, false, true));
  // An id of 0 means no voice was started, so there is nothing to keep.
  if (!v) return;
  // A one-shot started on a paused source waits with the others until unpause() or play().
  if (paused_) d->set_voice_paused(v, true);
  one_shots_.push_back({v, scale});
}

void AudioSource::stop() {
  stop_main();
  if (system_)
    for (auto& s : one_shots_) system_->device().stop_voice(s.voice);
  one_shots_.clear();
  // Clearing the pause lets the next play() start without releasing anything first.
  paused_ = false;
}

void AudioSource::pause() {
  if (!system_ || paused_) return;
  paused_ = true;
  AudioDevice& d = system_->device();
  if (main_) d.set_voice_paused(main_, true);
  for (auto& s : one_shots_) d.set_voice_paused(s.voice, true);
}

void AudioSource::unpause() {
  if (!system_ || !paused_) return;
  paused_ = false;
  AudioDevice& d = system_->device();
  if (main_) d.set_voice_paused(main_, false);
  for (auto& s : one_shots_) d.set_voice_paused(s.voice, false);
}

bool AudioSource::is_playing() const {
  // The device is asked as well because main_ keeps the id of an ended voice until prune() runs.
  return system_ && main_ && !paused_ && system_->device().voice_alive(main_);
}

int AudioSource::one_shots_playing() const {
  if (!system_ || paused_) return 0;
  return static_cast<int>(
      std::count_if(one_shots_.begin(), one_shots_.end(),
                    [&](const OneShot& s) { return system_->device().voice_alive(s.voice); }));
}

double AudioSource::time() const {
  return system_ && main_ ? system_->device().voice_time(main_) : 0;
}

void AudioSource::push_volumes() {
  if (!system_) return;
  AudioDevice& d = system_->device();
  if (main_) d.set_voice_volume(main_, gain());
  // Each one-shot keeps its own scale, so muting sends 0 to all of them and unmuting restores
  // their relative levels.
  for (auto& s : one_shots_) d.set_voice_volume(s.voice, gain() * s.scale);
}

void AudioSource::stop_main() {
  if (main_ && system_) system_->device().stop_voice(main_);
  main_ = 0;
}

void AudioSource::prune(const AudioDevice& device) {
  // Without this, ids of ended one-shots would pile up for as long as the source plays without
  // being stopped.
  if (main_ && !device.voice_alive(main_)) main_ = 0;
  std::erase_if(one_shots_, [&](const OneShot& s) { return !device.voice_alive(s.voice); });
}

// Makes no device calls: it only drops ids that would mean nothing to another device.
void AudioSource::forget_voices() {
  main_ = 0;
  one_shots_.clear();
  paused_ = false;
}

void AudioSource::engine_enabled() {
  // device() may already have joined the system if a script played this source before its enable
  // step.
  if (!system_) audio_system(game_object().world()).add(*this);
  if (play_on_awake_) play();
}

void AudioSource::engine_disabled() {
  // Must come before remove(), which clears system_; after that stop() could no longer reach the
  // device to silence the voices.
  stop();
  if (system_) system_->remove(*this);
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("label", &AudioSource::label_)
      .field("clip", &AudioSource::clip_)
      .field("loop", &AudioSource::loop_)
      .field("volume", &AudioSource::volume_)
      .field("mute", &AudioSource::mute_)
      .field("pitch", &AudioSource::pitch_)
      .field("play_on_awake", &AudioSource::play_on_awake_)
      .field("spatial_blend", &AudioSource::spatial_blend_)
      .field("min_distance", &AudioSource::min_distance_)
      .field("max_distance", &AudioSource::max_distance_)
      .method("Play", &AudioSource::play)
      .method("Stop", &AudioSource::stop)
      .method("Pause", &AudioSource::pause)
      .method("UnPause", &AudioSource::unpause);
}

// ---- listener ---------------------------------------------------------------------------

AudioListener::~AudioListener() {
  if (system_) system_->remove(*this);
}

// Joins at the back of the list while the front entry is the one used, so switching a listener off
// and on puts it behind the others.
void AudioListener::engine_enabled() { audio_system(game_object().world()).add(*this); }

void AudioListener::engine_disabled() {
  if (system_) system_->remove(*this);
}

}  // namespace engine
