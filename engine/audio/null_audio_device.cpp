/*
 * Simulates playback without sound: voices sit in a list in starting order, and update() moves
 * each one's clock on and removes those that have ended. Callers hold ids rather than pointers,
 * since the list moves its elements as it changes; setters ignore an id that is no longer found.
 * Starts and explicit stops are logged with the frame of the latest tick.
 */
#include "engine/audio/null_audio_device.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"

namespace engine {

namespace {
// Frame deltas are floats summed in doubles; without slack a one-second clip could outlive
// sixty 1/60 s frames by a rounding error.
constexpr double kEndSlack = 1e-6;
}  // namespace

std::string_view audio_event_kind_name(AudioEventKind kind) {
  switch (kind) {
    case AudioEventKind::Play:
      return "play";
    case AudioEventKind::OneShot:
      return "one_shot";
    case AudioEventKind::Stop:
      return "stop";
  }
  return "?";
}

VoiceId NullAudioDevice::start_voice(const VoiceRequest& request) {
  if (!request.clip) return 0;
  Voice v;
  // Ids start at 1 and count up, leaving 0 to mean no voice.
  v.id = next_id_++;
  v.source = request.source;
  v.clip = request.clip->name();
  v.length = request.clip->duration();
  v.volume = std::max(0.0f, request.volume);
  v.pitch = request.pitch;
  v.loop = request.loop;
  v.one_shot = request.one_shot;
  v.position = request.position;
  // Must come before the move below, which empties the strings this event copies.
  record({request.one_shot ? AudioEventKind::OneShot : AudioEventKind::Play, v.source, v.clip,
          v.loop, v.volume, frame_});
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void NullAudioDevice::stop_voice(VoiceId voice) {
  auto it =
      std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
  if (it == voices_.end()) return;
  // Recorded before the erase, which invalidates the iterator.
  record({AudioEventKind::Stop, it->source, it->clip, it->loop, it->volume, frame_});
  voices_.erase(it);
}

void NullAudioDevice::set_voice_volume(VoiceId voice, float volume) {
  if (Voice* v = find_mutable(voice)) v->volume = std::max(0.0f, volume);
}

void NullAudioDevice::set_voice_pitch(VoiceId voice, float pitch) {
  if (Voice* v = find_mutable(voice)) v->pitch = pitch;
}

void NullAudioDevice::set_voice_looping(VoiceId voice, bool loop) {
  if (Voice* v = find_mutable(voice)) v->loop = loop;
}

void NullAudioDevice::set_voice_paused(VoiceId voice, bool paused) {
  if (Voice* v = find_mutable(voice)) v->paused = paused;
}

void NullAudioDevice::set_voice_position(VoiceId voice, Vec3 position) {
  if (Voice* v = find_mutable(voice)) v->position = position;
}

double NullAudioDevice::voice_time(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->elapsed : 0;
}

void NullAudioDevice::update(const AudioTick& tick) {
  frame_ = tick.frame;
  // A negative delta counts as no time, so clocks never run backwards.
  double dt = std::max(0.0, tick.unscaled_delta);
  std::erase_if(voices_, [&](Voice& v) {
    if (v.paused) return false;
    // Pitch changes the playing speed: at pitch 2, half a second of real time uses up one second
    // of clip.
    v.elapsed += dt * v.pitch;
    if (v.elapsed + kEndSlack < v.length) return false;
    if (!v.loop) return true;  // ended: a real device goes quiet without being told
    // Carries the overshoot into the next round: 10.25 s into a 10 s loop becomes 0.25. A zero
    // length is skipped because fmod by zero gives NaN.
    if (v.length > 0) v.elapsed = std::fmod(v.elapsed, v.length);
    // A clock just short of the end passes through fmod unchanged and would count as ended again
    // next tick, so it goes to 0. Loops of zero length also rest at 0 here.
    if (v.elapsed + kEndSlack >= v.length) v.elapsed = 0;
    return false;
  });
}

const NullAudioDevice::Voice* NullAudioDevice::find(VoiceId voice) const {
  for (const Voice& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

NullAudioDevice::Voice* NullAudioDevice::find_mutable(VoiceId voice) {
  return const_cast<Voice*>(find(voice));
}

std::size_t NullAudioDevice::sounding(std::string_view source) const {
  return static_cast<std::size_t>(std::count_if(
      voices_.begin(), voices_.end(),
      [&](const Voice& v) { return !v.paused && (source.empty() || v.source == source); }));
}

void NullAudioDevice::set_event_limit(std::size_t limit) {
  event_limit_ = limit;
  while (events_.size() > event_limit_) events_.pop_front();
}

void NullAudioDevice::record(AudioEvent event) {
  // With a limit of 0 the next line would pop from an empty deque, which is undefined.
  if (event_limit_ == 0) return;
  // Dropping one is enough, because set_event_limit() trims the log whenever the limit shrinks.
  if (events_.size() == event_limit_) events_.pop_front();
  events_.push_back(std::move(event));
}

}  // namespace engine
