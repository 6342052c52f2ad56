/*
 * Works out a clip's length from its samples or its stated duration, and lists the fields that
 * data can set.
 */
#include "engine/audio/audio_clip.h"

namespace engine {

double AudioClip::duration() const {
  if (has_samples()) return static_cast<double>(samples_.size()) / sample_rate_;
  return duration_ < 0 ? 0 : duration_;
}

void AudioClip::set_samples(std::vector<float> samples, int sample_rate) {
  samples_ = std::move(samples);
  // A rate of 0 makes has_samples() false, so duration() never divides by it.
  sample_rate_ = sample_rate > 0 ? sample_rate : 0;
  ++revision_;
}

void AudioClip::describe(TypeBuilder<AudioClip>& t) {
  t.field("duration", &AudioClip::duration_)
      .field("samples", &AudioClip::samples_)
      .field("sample_rate", &AudioClip::sample_rate_)
      .field("recipe", &AudioClip::recipe_);
}

}  // namespace engine
