// A small synthesiser that turns a clip's recipe text into mono samples, so that no recorded
// sound needs to ship. A recipe is a list of layers (tones, noise, click trains, note
// sequences) mixed together; the result always lasts exactly the clip's stated duration, so the
// game keeps the same time with or without sound.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Wave { Sine, Square, Saw, Triangle, Noise, Clicks, Notes };
enum class NoiseColor { White, Pink, Brown };

struct SynthLayer {
  Wave wave = Wave::Sine;
  double at = 0;       // start, seconds into the clip
  double length = -1;  // seconds; < 0 runs to the end of the clip
  double gain = 0.5;
  double attack = 0.005;       // linear fade in
  double release = 0.01;       // linear fade out at the layer's end
  double decay = 0;            // exponential decay time constant; 0 for none
  double frequency = 440;      // tones; click rate for Clicks
  double frequency_to = 0;     // > 0: glides (exponentially) to this over the layer
  double vibrato_cents = 0;    // depth
  double vibrato_rate = 5;     // Hz
  int voices = 1;              // detuned copies of a tone
  double detune_cents = 0;     // spread of the copies
  double tremolo_rate = 0;     // Hz; 0 for none
  double tremolo_depth = 0.5;  // 0 to 1
  double lowpass = 0;          // Hz; 0 for none
  double highpass = 0;         // Hz; 0 for none
  NoiseColor color = NoiseColor::White;
  double jitter = 0;                // Clicks: randomness of the spacing, 0 to 1
  double click = 0.004;             // Clicks: length of one click
  Wave note_wave = Wave::Triangle;  // Notes: the instrument
  double beat = 0.5;                // Notes: seconds per step
  double note_decay = 0;            // Notes: each note's own decay; 0 holds it for the step
  // Notes: each step lists the frequencies that sound together (empty for a rest).
  std::vector<std::vector<double>> steps;
  std::uint32_t seed = 1;
};

struct Recipe {
  std::vector<SynthLayer> layers;
  double volume = 1;  // over the whole mix, before the soft limiter
};

// Parses "layer; layer; ..." where a layer is "kind key=value ...". Kinds: sine, square, saw,
// tri, noise, clicks, notes. Returns nothing and sets `error` for text it does not understand.
std::optional<Recipe> parse_recipe(std::string_view text, std::string& error);

// The frequency of a note name such as "A4", "C#3" or "Eb2" (A4 = 440 Hz); nothing if it is not
// one.
std::optional<double> note_frequency(std::string_view name);

// Renders the recipe to exactly round(duration * sample_rate) samples in [-1, 1]. The same
// recipe, duration, rate and seed always give the same samples.
std::vector<float> synthesise(const Recipe& recipe, double duration, int sample_rate,
                              std::uint32_t seed = 1);

// The same synthesis made a piece at a time, for a thread that must not stop for long: each
// step adds up to `budget` samples of one layer after another and returns whether it is done;
// the finished samples equal synthesise()'s.
class Synthesis {
 public:
  Synthesis(Recipe recipe, double duration, int sample_rate, std::uint32_t seed = 1);
  ~Synthesis();
  Synthesis(Synthesis&&) noexcept;
  Synthesis& operator=(Synthesis&&) noexcept;

  bool step(std::int64_t budget);
  bool done() const;
  // The samples, once done.
  std::vector<float> take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
