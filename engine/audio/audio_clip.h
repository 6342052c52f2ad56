// A sound as an asset: its name, its length and, when it has them, its samples (mono float PCM
// at a sample rate). Clips without samples still have a length, so headless runs keep time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/reflection.h"

namespace engine {

class AudioClip : public Asset {
 public:
  AudioClip() = default;
  AudioClip(std::string name, float duration) : duration_(duration) { set_name(std::move(name)); }

  // Seconds. Samples, when present, decide the length; otherwise the stated duration does.
  double duration() const;
  void set_duration(float seconds) { duration_ = seconds < 0 ? 0 : seconds; }

  bool has_samples() const { return !samples_.empty() && sample_rate_ > 0; }
  const std::vector<float>& samples() const { return samples_; }
  int sample_rate() const { return sample_rate_; }
  // Replaces the samples (mono, -1..1) and bumps the revision so that devices re-upload them.
  void set_samples(std::vector<float> samples, int sample_rate);

  // How a synthesiser should make the samples when the clip ships without any.
  const std::string& recipe() const { return recipe_; }
  void set_recipe(std::string recipe) { recipe_ = std::move(recipe); }

  // Changes each time the samples are replaced; a device caches uploaded buffers by
  // (id, revision).
  std::uint32_t revision() const { return revision_; }

  static void describe(TypeBuilder<AudioClip>& t);

 private:
  float duration_ = 0;
  std::vector<float> samples_;
  int sample_rate_ = 0;
  std::string recipe_;
  std::uint32_t revision_ = 0;
};

}  // namespace engine
