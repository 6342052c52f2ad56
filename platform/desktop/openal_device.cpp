/*
 * Plays voices through a limited pool of OpenAL sources while a null device, clock_, decides how
 * long each voice lives. Starting a voice registers it with the clock, finds or queues its buffer,
 * and takes a source if the buffer is ready. Recipes are synthesised by the worker or, without
 * one, in slices on the updating thread, and come back through made_. Each update advances the
 * clock, uploads what was made, drops ended voices and retries those without a source. The mutex
 * guards the job queue, results, busy count and stop flag; OpenAL calls, buffers and voices stay
 * off the worker.
 */
#include "platform/desktop/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/desktop/synth.h"

namespace platform {

namespace {

constexpr int kMaxSources = 64;
// Without a worker thread: the time each update spends making recipes, in slices of samples.
constexpr auto kMakingPerUpdate = std::chrono::milliseconds(6);
// At 44100 samples a second, one slice is about 0.19 s of sound.
constexpr std::int64_t kMakingSlice = 8192;

ALCdevice* as_device(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* as_context(void* p) { return static_cast<ALCcontext*>(p); }

// Sound libraries print their own complaints while they look for an output; the game says
// once, in its own words, when there is none.
template <class F>
auto with_quiet_stderr(F&& f) {
  // Flushed before the switch so earlier text still reaches the real stderr, and again after f so
  // text buffered meanwhile goes to /dev/null.
  std::fflush(stderr);
  int saved = ::dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY);
  // If either descriptor could not be had, f still runs, only without the silencing.
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  auto result = f();
  std::fflush(stderr);
  if (saved >= 0) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
  if (null >= 0) ::close(null);
  return result;
}

// The engine's world is left-handed (z forward); OpenAL's is right-handed.
void to_al(engine::Vec3 v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

// Identifies the sound a buffer holds. A new revision gives a new key, and so a new buffer. Clips
// without samples add duration and recipe, since these decide what is synthesised: for example
// "3:1:0:0.500000:noise decay=0.05".
std::string clip_key(const engine::AudioClip& clip) {
  engine::ObjectId id = clip.id();
  std::string key = std::to_string(id.index) + ":" + std::to_string(id.generation) + ":" +
                    std::to_string(clip.revision());
  if (!clip.has_samples()) {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.6f", clip.duration());
    key += ":" + std::string(duration) + ":" + clip.recipe();
  }
  return key;
}

}  // namespace

std::unique_ptr<OpenAlAudioDevice> OpenAlAudioDevice::open(std::string& error) {
  ALCdevice* device = with_quiet_stderr([] { return alcOpenDevice(nullptr); });
  if (!device) {
    error = "no sound output device";
    return nullptr;
  }
  // Until the device object exists, each failure has to release by hand what was opened before it.
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    error = "the sound output device could not be used";
    return nullptr;
  }
  // From here the destructor does the cleaning up. The context is already current, which
  // alDistanceModel needs, and the worker starts last, holding a raw pointer that stays valid
  // because the destructor joins it.
  std::unique_ptr<OpenAlAudioDevice> d(new OpenAlAudioDevice());
  d->device_ = device;
  d->context_ = context;
  if (const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER)) d->device_name_ = name;
  d->clock_.set_event_limit(0);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // No threads in this build: recipes are made one per update on the main thread.
#else
  d->worker_ = std::thread([raw = d.get()] { raw->worker_loop(); });
#endif
  return d;
}

OpenAlAudioDevice::~OpenAlAudioDevice() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Queued recipes are abandoned, but one already being synthesised is finished before join
    // returns.
    jobs_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Order matters: releasing voices detaches their buffers and returns their sources to the pool,
  // so the next loop deletes every source. Buffers can be deleted only once no source uses them,
  // and the context must still be current for both.
  for (auto& [id, voice] : voices_) release_source(voice);
  for (unsigned s : free_sources_) alDeleteSources(1, &s);
  for (auto& [key, buffer] : buffers_)
    if (buffer.id) alDeleteBuffers(1, &buffer.id);
  alcMakeContextCurrent(nullptr);
  if (context_) alcDestroyContext(as_context(context_));
  if (device_) alcCloseDevice(as_device(device_));
}

void OpenAlAudioDevice::worker_loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The condition is checked under the lock before sleeping, so a job queued or a stop
      // requested earlier is not missed.
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Counted under the same lock that removes the job; otherwise finish_preparing could see an
      // empty queue and no busy worker while a recipe is still in hand.
      ++busy_;
    }
    // Parsing and synthesis run without the lock, so queuing a clip never waits for them.
    Made made{job.key, job.clip, {}, {}};
    std::string error;
    if (auto recipe = parse_recipe(job.recipe, error))
      made.samples = synthesise(*recipe, job.duration, kSampleRate);
    else
      made.error = error;
    {
      std::lock_guard lock(mutex_);
      made_.push_back(std::move(made));
      --busy_;
    }
    done_.notify_all();
  }
}

OpenAlAudioDevice::Buffer* OpenAlAudioDevice::buffer_for(const engine::AudioClip& clip,
                                                         std::string& key) {
  key = clip_key(clip);
  // Also finds a buffer still being made, so asking twice for a clip queues one job. The returned
  // pointer survives later insertions because std::map does not move its elements.
  if (auto it = buffers_.find(key); it != buffers_.end()) return &it->second;
  if (clip.has_samples()) {
    Buffer& b = buffers_[key];
    upload(b, clip.samples(), clip.sample_rate());
    return &b;
  }
  // Written as a negated comparison so that a NaN duration is refused too.
  if (clip.recipe().empty() || !(clip.duration() > 0)) return nullptr;
  Buffer& b = buffers_[key];
  b.pending = true;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({key, clip.name(), clip.recipe(), clip.duration()});
  }
  wake_.notify_one();
  return &b;
}

void OpenAlAudioDevice::upload(Buffer& buffer, const std::vector<float>& samples, int rate) {
  std::vector<std::int16_t> pcm(samples.size());
  // Clamping keeps loud samples inside 16 bits: 1.5 becomes 32767 instead of overflowing, and 0.25
  // becomes 8192.
  for (std::size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  // An empty clip gets one silent sample, so the buffer has some data.
  if (pcm.empty()) pcm.push_back(0);
  alGenBuffers(1, &buffer.id);
  // Mono matters here, since OpenAL positions only mono buffers in space.
  alBufferData(buffer.id, AL_FORMAT_MONO16, pcm.data(),
               static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), rate);
  buffer.ready = alGetError() == AL_NO_ERROR;
  buffer.pending = false;
}

void OpenAlAudioDevice::prepare(const engine::AudioClip& clip) {
  std::string key;
  buffer_for(clip, key);
}

bool OpenAlAudioDevice::make_next(std::int64_t budget) {
  if (!making_) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return false;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::string error;
    auto recipe = parse_recipe(job.recipe, error);
    if (!recipe) {
      std::lock_guard lock(mutex_);
      // A bad recipe also travels through made_, so collect_made reports it the same way with or
      // without a worker.
      made_.push_back(Made{job.key, job.clip, {}, error});
      return true;
    }
    // Read before the job is moved from; the braced initialisers below run left to right.
    const double duration = job.duration;
    making_.emplace(Making{std::move(job), Synthesis(std::move(*recipe), duration, kSampleRate)});
  }
  // Budget used up with the recipe unfinished: it stays in making_, and true tells the caller
  // there is more to do.
  if (!making_->synthesis.step(budget)) return true;
  Made made{making_->job.key, making_->job.clip, making_->synthesis.take(), {}};
  making_.reset();
  std::lock_guard lock(mutex_);
  made_.push_back(std::move(made));
  return true;
}

void OpenAlAudioDevice::finish_preparing() {
  // Without a worker nobody else empties the queue, so it is worked off here with no budget limit,
  // and the wait below then passes at once.
  if (!worker_.joinable())
    while (make_next()) {
    }
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return jobs_.empty() && busy_ == 0; });
  }
  collect_made();
}

void OpenAlAudioDevice::collect_made() {
  if (!worker_.joinable()) {
    // No worker: recipes are made in small slices for a few milliseconds of each update, so a
    // minute of music never holds a frame.
    const auto until = std::chrono::steady_clock::now() + kMakingPerUpdate;
    // The clock is read after a slice, so each update makes some progress even if a slice overruns
    // the time.
    while (make_next(kMakingSlice) && std::chrono::steady_clock::now() < until) {
    }
  }
  std::vector<Made> made;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so the uploads below don't hold up the worker.
    made.swap(made_);
  }
  for (Made& m : made) {
    auto it = buffers_.find(m.key);
    if (it == buffers_.end()) continue;
    if (!m.error.empty()) {
      problems_.push_back(m.clip + ": " + m.error);
      // The buffer never becomes ready, so its voices keep time in silence.
      it->second.pending = false;
      continue;
    }
    upload(it->second, m.samples, kSampleRate);
  }
}

engine::VoiceId OpenAlAudioDevice::start_voice(const engine::VoiceRequest& request) {
  engine::VoiceId id = clock_.start_voice(request);
  // The clock decides whether a request is accepted, and its id is used for the OpenAL voice too.
  if (!id) return 0;
  Voice v;
  v.volume = std::max(0.0f, request.volume);
  v.pitch = request.pitch;
  v.loop = request.loop;
  // OpenAL sources are either placed or not, so the blend is cut at one half: 0.4 plays flat, 0.5
  // plays in space.
  v.spatial = request.spatial_blend >= 0.5f;
  v.position = request.position;
  v.min_distance = request.min_distance;
  v.max_distance = request.max_distance;
  buffer_for(*request.clip, v.key);
  Voice& stored = voices_[id] = std::move(v);
  start_source(id, stored);
  return id;
}

// Does nothing while the buffer isn't ready or no source can be had; update calls it again until
// the voice has one. Sources are reused, so every property is set afresh, or the previous voice's
// settings would carry over.
void OpenAlAudioDevice::start_source(engine::VoiceId id, Voice& voice) {
  auto it = buffers_.find(voice.key);
  if (it == buffers_.end() || !it->second.ready || voice.source) return;
  if (free_sources_.empty()) {
    if (source_count_ >= kMaxSources) return;  // the voice keeps its time, silently
    unsigned s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return;
    ++source_count_;
    free_sources_.push_back(s);
  }
  voice.source = free_sources_.back();
  free_sources_.pop_back();
  const unsigned s = voice.source;
  alSourcei(s, AL_BUFFER, static_cast<ALint>(it->second.id));
  alSourcef(s, AL_GAIN, voice.volume);
  alSourcef(s, AL_PITCH, std::max(0.01f, voice.pitch));
  alSourcei(s, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
  float p[3] = {0, 0, 0};
  if (voice.spatial) to_al(voice.position, p);
  // A flat voice sits at zero relative to the listener, so listener movement doesn't change it.
  alSourcei(s, AL_SOURCE_RELATIVE, voice.spatial ? AL_FALSE : AL_TRUE);
  alSourcefv(s, AL_POSITION, p);
  // The limits keep the distances usable: a minimum of 0 becomes 0.01, and a maximum below the
  // minimum is raised to it.
  alSourcef(s, AL_REFERENCE_DISTANCE, std::max(0.01f, voice.min_distance));
  alSourcef(s, AL_MAX_DISTANCE, std::max(voice.min_distance, voice.max_distance));
  // A voice whose sound arrives late joins at the point its time has reached.
  alSourcef(s, AL_SEC_OFFSET, static_cast<float>(clock_.voice_time(id)));
  if (voice.paused)
    alSourcePause(s);
  else
    alSourcePlay(s);
}

// Returns the source to the pool instead of deleting it. Does nothing for a voice without one.
void OpenAlAudioDevice::release_source(Voice& voice) {
  if (!voice.source) return;
  alSourceStop(voice.source);
  alSourcei(voice.source, AL_BUFFER, 0);
  free_sources_.push_back(voice.source);
  voice.source = 0;
}

void OpenAlAudioDevice::stop_voice(engine::VoiceId id) {
  clock_.stop_voice(id);
  if (auto it = voices_.find(id); it != voices_.end()) {
    release_source(it->second);
    voices_.erase(it);
  }
}

// As in the other setters, the clock is told first and the value is stored even when the voice has
// no source yet, so start_source can apply it later.
void OpenAlAudioDevice::set_voice_volume(engine::VoiceId id, float volume) {
  clock_.set_voice_volume(id, volume);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.volume = std::max(0.0f, volume);
    if (it->second.source) alSourcef(it->second.source, AL_GAIN, it->second.volume);
  }
}

void OpenAlAudioDevice::set_voice_pitch(engine::VoiceId id, float pitch) {
  clock_.set_voice_pitch(id, pitch);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.pitch = pitch;
    // OpenAL needs a pitch above zero, so the source gets at least 0.01 while the clock gets the
    // value as given.
    if (it->second.source) alSourcef(it->second.source, AL_PITCH, std::max(0.01f, pitch));
  }
}

void OpenAlAudioDevice::set_voice_looping(engine::VoiceId id, bool loop) {
  clock_.set_voice_looping(id, loop);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.loop = loop;
    if (it->second.source) alSourcei(it->second.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
}

void OpenAlAudioDevice::set_voice_paused(engine::VoiceId id, bool paused) {
  clock_.set_voice_paused(id, paused);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.paused = paused;
    if (unsigned s = it->second.source) paused ? alSourcePause(s) : alSourcePlay(s);
  }
}

void OpenAlAudioDevice::set_voice_position(engine::VoiceId id, engine::Vec3 position) {
  clock_.set_voice_position(id, position);
  if (auto it = voices_.find(id); it != voices_.end()) {
    it->second.position = position;
    if (it->second.source && it->second.spatial) {
      float p[3];
      to_al(position, p);
      alSourcefv(it->second.source, AL_POSITION, p);
    }
  }
}

void OpenAlAudioDevice::set_listener(const engine::ListenerState& listener) {
  clock_.set_listener(listener);
  float p[3];
  to_al(listener.position, p);
  alListenerfv(AL_POSITION, p);
  // OpenAL wants the forward vector followed by the up vector. Unrotated, forward (0, 0, 1)
  // becomes (0, 0, -1).
  float orientation[6];
  to_al(listener.rotation * engine::Vec3::forward(), orientation);
  to_al(listener.rotation * engine::Vec3::up(), orientation + 3);
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, std::max(0.0f, listener.volume));
}

// The clock moves first, so ended voices give back their sources, and sounds uploaded by
// collect_made can start in this same update. Voices are visited in id order, so a source freed by
// one can go to a later one in the same pass.
void OpenAlAudioDevice::update(const engine::AudioTick& tick) {
  clock_.update(tick);
  collect_made();
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (!clock_.voice_alive(it->first)) {
      release_source(it->second);
      it = voices_.erase(it);
      continue;
    }
    if (!it->second.source) start_source(it->first, it->second);
    ++it;
  }
}

// Asks OpenAL for the state, because a paused or finished voice may still hold a source.
int OpenAlAudioDevice::sounding_sources() const {
  int n = 0;
  for (const auto& [id, voice] : voices_) {
    if (!voice.source) continue;
    ALint state = 0;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) ++n;
  }
  return n;
}

}  // namespace platform
