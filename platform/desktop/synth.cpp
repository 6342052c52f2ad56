/*
 * Turns a short text recipe into mono samples. parse_recipe cuts the text into layers and set_key
 * fills in their settings; Synthesis then renders the layers one after another, each adding into
 * the same buffer. LayerRender keeps a layer's running state, so step can stop after a budget of
 * samples and resume later without changing the sound. Volume and the soft limit are applied once,
 * after the last layer, so take should be called only when step has returned true.
 */
#include "platform/desktop/synth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>

#include "engine/core/number_text.h"

namespace platform {

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Empty pieces are kept, so "a,,b" gives three and empty text gives one. The loop runs one past
// the end to emit the last piece. The pieces are views into the caller's text; a b of '\0' means
// no second separator.
std::vector<std::string_view> split(std::string_view s, char a, char b = '\0') {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == a || (b && s[i] == b)) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Unlike split, runs of blanks count as one gap and no empty word comes out.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// The highest frequency a recipe may ask for: the edge of hearing.
constexpr double kMaxHz = 24000;

std::optional<double> number(std::string_view s) {
  std::optional<double> v = engine::parse_number(s);
  // Infinity and NaN are refused here because NaN would slip through the range tests in set_key,
  // where each comparison with it is false.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<Wave> wave_named(std::string_view s) {
  static const std::map<std::string_view, Wave> kNames = {
      {"sine", Wave::Sine},    {"square", Wave::Square}, {"saw", Wave::Saw},
      {"tri", Wave::Triangle}, {"noise", Wave::Noise},   {"clicks", Wave::Clicks},
      {"notes", Wave::Notes}};
  auto it = kNames.find(s);
  if (it == kNames.end()) return std::nullopt;
  return it->second;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A step of a note sequence: "-" rests, "C3+E3+G3" sounds three notes together, a bare number
// is a frequency in Hz.
bool parse_steps(std::string_view text, std::vector<std::vector<double>>& steps,
                 std::string& error) {
  for (std::string_view step : split(text, ',')) {
    step = trim(step);
    std::vector<double> freqs;
    if (step != "-") {
      for (std::string_view note : split(step, '+')) {
        auto f = note_frequency(note);
        // The note name is tried first, then a plain number, so both "A4" and "440" give 440 Hz.
        if (!f) f = number(note);
        if (!f || *f <= 0 || *f > kMaxHz) {
          error = quoted(note) + " is not a note (such as A4, C#3 or Eb2) or a frequency";
          return false;
        }
        freqs.push_back(*f);
      }
    }
    // A rest is stored as an empty list so that it still takes up its beat.
    steps.push_back(std::move(freqs));
  }
  return true;
}

// Settings with text values are handled first; whatever is left must be a number. A setting is
// accepted for any kind of layer, even one whose rendering does not read it. The message in error
// lacks the layer's position, which parse_recipe puts in front.
bool set_key(SynthLayer& layer, std::string_view key, std::string_view value, std::string& error) {
  if (key == "color") {
    if (value == "white")
      layer.color = NoiseColor::White;
    else if (value == "pink")
      layer.color = NoiseColor::Pink;
    else if (value == "brown")
      layer.color = NoiseColor::Brown;
    else {
      error = "color must be white, pink or brown, not " + quoted(value);
      return false;
    }
    return true;
  }
  if (key == "wave") {
    auto w = wave_named(value);
    // Noise, clicks and notes have no single-cycle form: shape would return 0 for them and the
    // notes would be silent.
    if (!w || *w == Wave::Noise || *w == Wave::Clicks || *w == Wave::Notes) {
      error = "wave must be sine, square, saw or tri, not " + quoted(value);
      return false;
    }
    layer.note_wave = *w;
    return true;
  }
  if (key == "seq") return parse_steps(value, layer.steps, error);

  auto v = number(value);
  if (!v) {
    error = quoted(key) + " needs a number, not " + quoted(value);
    return false;
  }
  // Each setting's range: times in seconds up to an hour, rates and frequencies in Hz up to
  // the edge of hearing, pitch spreads in cents up to four octaves, fractions up to 1. Values
  // past these would only overflow the oscillators into silence or noise.
  struct Field {
    // A pointer to member lets one table serve the plain numeric settings with a shared range
    // check.
    double SynthLayer::*member;
    double max;
  };
  constexpr double kSeconds = 3600, kCents = 4800, kFraction = 1, kGain = 16;
  static const std::map<std::string_view, Field> kFields = {
      {"at", {&SynthLayer::at, kSeconds}},
      {"len", {&SynthLayer::length, kSeconds}},
      {"gain", {&SynthLayer::gain, kGain}},
      {"attack", {&SynthLayer::attack, kSeconds}},
      {"release", {&SynthLayer::release, kSeconds}},
      {"decay", {&SynthLayer::decay, kSeconds}},
      {"freq", {&SynthLayer::frequency, kMaxHz}},
      {"to", {&SynthLayer::frequency_to, kMaxHz}},
      {"vib", {&SynthLayer::vibrato_cents, kCents}},
      {"vibrate", {&SynthLayer::vibrato_rate, kMaxHz}},
      {"detune", {&SynthLayer::detune_cents, kCents}},
      {"trem", {&SynthLayer::tremolo_rate, kMaxHz}},
      {"tremdepth", {&SynthLayer::tremolo_depth, kFraction}},
      {"lp", {&SynthLayer::lowpass, kMaxHz}},
      {"hp", {&SynthLayer::highpass, kMaxHz}},
      {"jitter", {&SynthLayer::jitter, kFraction}},
      {"click", {&SynthLayer::click, kSeconds}},
      {"beat", {&SynthLayer::beat, kSeconds}},
      {"notedecay", {&SynthLayer::note_decay, kSeconds}},
  };
  if (key == "voices") {
    if (*v < 1 || *v > 16 || *v != std::floor(*v)) {
      error = "voices must be a whole number from 1 to 16";
      return false;
    }
    layer.voices = static_cast<int>(*v);
    return true;
  }
  if (key == "seed") {
    // The upper bound is the largest 32-bit value; converting a larger double to uint32_t would be
    // undefined.
    if (*v < 0 || *v != std::floor(*v) || *v > 4294967295.0) {
      error = "seed must be a whole number 0 or more";
      return false;
    }
    layer.seed = static_cast<std::uint32_t>(*v);
    return true;
  }
  auto it = kFields.find(key);
  if (it == kFields.end()) {
    error = "unknown setting " + quoted(key);
    return false;
  }
  if (*v < 0) {
    error = quoted(key) + " cannot be negative";
    return false;
  }
  if (*v > it->second.max) {
    error =
        quoted(key) + " cannot be more than " + std::to_string(static_cast<long>(it->second.max));
    return false;
  }
  layer.*(it->second.member) = *v;
  return true;
}

// xorshift32: small, fast and the same everywhere, so a recipe always sounds the same.
struct Random {
  std::uint32_t state;
  // Shifts and xors turn a state of 0 into 0 again, so a zero seed is replaced or the generator
  // would be stuck.
  explicit Random(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Uniform in [-1, 1).
  double bipolar() { return (next() >> 8) * (2.0 / 16777216.0) - 1.0; }
  // The upper 24 bits divided by 2^24 give values from 0 up to, but not including, 1.
  double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
};

// A second-order filter (the usual audio-cookbook low and high pass at Q = 1/sqrt 2).
class Biquad {
 public:
  static Biquad lowpass(double cutoff, double rate) { return make(cutoff, rate, false); }
  static Biquad highpass(double cutoff, double rate) { return make(cutoff, rate, true); }
  double process(double x) {
    // Runs on the last two inputs and outputs, so each sample must pass through once and in order.
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  static Biquad make(double cutoff, double rate, bool high) {
    Biquad f;
    // The cutoff is capped at 0.45 of the sample rate, 19845 Hz at 44100, which keeps the angle
    // below pi, where the formulas break down.
    double w = kTwoPi * std::min(cutoff, rate * 0.45) / rate;
    double cw = std::cos(w), alpha = std::sin(w) / (2 * 0.7071067811865476);
    double a0 = 1 + alpha;
    if (high) {
      f.b0_ = (1 + cw) / 2 / a0;
      f.b1_ = -(1 + cw) / a0;
    } else {
      f.b0_ = (1 - cw) / 2 / a0;
      f.b1_ = (1 - cw) / a0;
    }
    f.b2_ = f.b0_;
    f.a1_ = -2 * cw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Takes a phase in [0, 1) and returns a value within -1 to 1. The triangle starts at its peak:
// phase 0 gives 1, phase 0.5 gives -1.
double shape(Wave wave, double phase) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    case Wave::Square:
      return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Saw:
      return 2.0 * phase - 1.0;
    case Wave::Triangle:
      return 4.0 * std::fabs(phase - 0.5) - 1.0;
    default:
      return 0;
  }
}

class NoiseSource {
 public:
  NoiseSource(NoiseColor color, std::uint32_t seed) : color_(color), random_(seed) {}
  double next() {
    double w = random_.bipolar();
    switch (color_) {
      case NoiseColor::White:
        return w;
      case NoiseColor::Pink: {
        // Paul Kellet's economy filter: close to -3 dB per octave.
        p0_ = 0.99765 * p0_ + w * 0.0990460;
        p1_ = 0.96300 * p1_ + w * 0.2965164;
        p2_ = 0.57000 * p2_ + w * 1.0526913;
        return (p0_ + p1_ + p2_ + w * 0.1848) * 0.25;
      }
      case NoiseColor::Brown:
        // Dividing by 1.02 leaks a little of the sum at each step, so the random walk stays within
        // -1 to 1 instead of drifting away.
        brown_ = (brown_ + 0.02 * w) / 1.02;
        return brown_ * 3.5;
    }
    return w;
  }

 private:
  NoiseColor color_;
  Random random_;
  double p0_ = 0, p1_ = 0, p2_ = 0, brown_ = 0;
};

// One layer rendered in pieces: all of its running state (phases, filters, noise, clicks)
// lives here, so rendering samples [0, a) and then [a, b) gives what [0, b) gives at once.
class LayerRender {
 public:
  LayerRender(const SynthLayer& layer, std::int64_t total, int rate, std::uint32_t seed)
      : layer_(layer), random_(seed), noise_(layer.color, seed ^ 0x5bd1e995u) {
    start_ = std::llround(layer.at * rate);
    // A layer is cut at the end of the sound, and one that starts past it gets no samples. A
    // negative length means up to the end. At a rate of 1000 with 500 samples in all, at = 0.4 and
    // len = 0.2 give start 400 and count 100.
    if (start_ < total)
      count_ = layer.length < 0
                   ? total - start_
                   : std::min<std::int64_t>(total - start_, std::llround(layer.length * rate));
    count_ = std::max<std::int64_t>(count_, 0);
    dt_ = 1.0 / rate;
    // Uses the length after cutting, so sweeps and releases finish where the layer really stops.
    span_ = count_ * dt_;
    phases_.assign(static_cast<std::size_t>(layer.voices), 0.0);
    for (auto& p : phases_) p = random_.unit();  // detuned copies must not start in step
    if (layer.lowpass > 0) low_ = Biquad::lowpass(layer.lowpass, rate);
    if (layer.highpass > 0) high_ = Biquad::highpass(layer.highpass, rate);
  }

  bool done() const { return next_ >= count_; }

  // Adds up to `budget` more of the layer's samples into `out`; returns how many it added.
  std::int64_t render(std::vector<float>& out, std::int64_t budget) {
    const SynthLayer& layer = layer_;
    const double dt = dt_, span = span_;
    auto& phases = phases_;
    auto& random = random_;
    auto& noise = noise_;
    auto& low = low_;
    auto& high = high_;
    auto& next_click = next_click_;
    auto& click_age = click_age_;
    auto& note_phases = note_phases_;
    const std::int64_t start = start_;
    const std::int64_t end = std::min(count_, next_ + std::max<std::int64_t>(budget, 0));
    const std::int64_t first = next_;
    for (std::int64_t i = first; i < end; ++i) {
      // Time comes from the sample's index, not a running sum, so rendering in pieces gives the
      // same values.
      const double t = i * dt;
      double f = layer.frequency;
      // The sweep is even in pitch, not in Hz: from 200 to 800 it passes 400 halfway.
      if (layer.frequency_to > 0 && layer.frequency > 0)
        f = layer.frequency * std::pow(layer.frequency_to / layer.frequency, t / span);
      if (layer.vibrato_cents > 0)
        f *=
            std::pow(2.0, layer.vibrato_cents / 1200.0 * std::sin(kTwoPi * layer.vibrato_rate * t));

      double x = 0;
      switch (layer.wave) {
        case Wave::Sine:
        case Wave::Square:
        case Wave::Saw:
        case Wave::Triangle: {
          const int n = layer.voices;
          for (int k = 0; k < n; ++k) {
            // Spreads the voices evenly: three voices at 10 cents get -10, 0 and 10. A single
            // voice gets 0, which also avoids dividing by n - 1 = 0.
            double cents = n > 1 ? layer.detune_cents * (2.0 * k / (n - 1) - 1.0) : 0.0;
            double fk = f * std::pow(2.0, cents / 1200.0);
            x += shape(layer.wave, phases[k]);
            // Adding up the phase, rather than computing f times t, keeps the wave continuous
            // while f changes.
            phases[k] += fk * dt;
            phases[k] -= std::floor(phases[k]);
          }
          // Voices out of step add up by power, so dividing by the root of their number keeps
          // loudness about level.
          x /= std::sqrt(static_cast<double>(n));
          break;
        }
        case Wave::Noise:
          x = noise.next();
          break;
        case Wave::Clicks: {
          // The first click falls on the layer's first sample. At 20 Hz clicks are 0.05 s apart; a
          // jitter of 0.5 varies that from 0.025 to 0.075 s.
          if (t >= next_click && f > 0) {
            click_age = 0;
            double spacing = 1.0 / f;
            next_click = t + spacing * (1.0 + layer.jitter * random.bipolar());
          }
          if (click_age < layer.click) {
            // Each click is a burst of noise that has faded to exp(-5), under 1 percent, when its
            // time is up.
            x = noise.next() * std::exp(-5.0 * click_age / std::max(layer.click, 1e-4));
            click_age += dt;
          }
          break;
        }
        case Wave::Notes: {
          if (layer.steps.empty() || layer.beat <= 0) break;
          // With a beat of 0.5, t = 1.3 is step 2, 0.3 s in; a sequence of two steps has then
          // wrapped round to its first.
          auto step_index = static_cast<std::size_t>(t / layer.beat);
          double ts = t - step_index * layer.beat;
          const auto& step = layer.steps[step_index % layer.steps.size()];
          // Phases restart on the first sample of a beat. The resize after it keeps one phase per
          // note, which the loop below indexes.
          if (ts < dt) note_phases.assign(step.size(), 0.0);
          note_phases.resize(step.size(), 0.0);
          // A 10 ms rise and a short fall at the end of the beat avoid audible clicks between
          // notes. The fall is a fifth of the beat but at most 0.05 s: 0.02 s for a beat of 0.1.
          double env = std::min(1.0, ts / 0.01);
          double tail = std::min(0.05, layer.beat * 0.2);
          env *= std::clamp((layer.beat - ts) / std::max(tail, 1e-4), 0.0, 1.0);
          if (layer.note_decay > 0) env *= std::exp(-ts / layer.note_decay);
          for (std::size_t k = 0; k < step.size(); ++k) {
            x += shape(layer.note_wave, note_phases[k]) * env;
            note_phases[k] += step[k] * dt;
            note_phases[k] -= std::floor(note_phases[k]);
          }
          if (!step.empty()) x /= std::sqrt(static_cast<double>(step.size()));
          break;
        }
      }

      // Filtering comes before the envelope, so the filters' ringing fades out with the layer too.
      if (high) x = high->process(x);
      if (low) x = low->process(x);

      double env = 1;
      if (layer.attack > 0) env *= std::min(1.0, t / layer.attack);
      if (layer.release > 0) env *= std::min(1.0, (span - t) / layer.release);
      if (layer.decay > 0) env *= std::exp(-t / layer.decay);
      // Tremolo starts at full level and dips by the depth: at depth 0.4 the gain swings between 1
      // and 0.6.
      if (layer.tremolo_rate > 0)
        env *= 1.0 - layer.tremolo_depth * (0.5 - 0.5 * std::cos(kTwoPi * layer.tremolo_rate * t));
      out[static_cast<std::size_t>(start + i)] += static_cast<float>(x * env * layer.gain);
    }
    next_ = end;
    return end - first;
  }

 private:
  const SynthLayer& layer_;
  std::int64_t start_ = 0, count_ = 0, next_ = 0;
  double dt_ = 0, span_ = 0;
  std::vector<double> phases_;
  Random random_;
  NoiseSource noise_;
  std::optional<Biquad> low_, high_;
  // Click trains: the time of the next click and how far into the current one we are.
  double next_click_ = 0, click_age_ = 1e9;
  std::vector<double> note_phases_;
};

// Leaves quiet sounds alone and bends loud peaks smoothly towards 1 instead of clipping them.
float soft_limit(double x) {
  double a = std::fabs(x);
  if (a <= 0.5) return static_cast<float>(x);
  // The curve meets the straight part at 0.5 with the same slope, so there is no kink: 1 becomes
  // about 0.88 and 2 about 0.998.
  double y = 0.5 + 0.5 * std::tanh((a - 0.5) / 0.5);
  return static_cast<float>(x < 0 ? -y : y);
}

}  // namespace

std::optional<double> note_frequency(std::string_view name) {
  if (name.size() < 2) return std::nullopt;
  // Counted from C, where an octave number begins, so A is 9 although it comes first in the table.
  static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = name[0];
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int semitone = kSemitones[letter - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') {
    ++semitone;
    ++i;
  } else if (name[i] == 'b') {
    --semitone;
    ++i;
  }
  int octave = 0;
  auto r = std::from_chars(name.data() + i, name.data() + name.size(), octave);
  if (i >= name.size() || r.ec != std::errc() || r.ptr != name.data() + name.size() || octave < 0 ||
      octave > 9)
    return std::nullopt;
  // A4 gives 12 * 5 + 9 = 69 and so 440 Hz. A flat C has semitone -1 and lands on the B below: Cb4
  // is 59, the same as B3.
  int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::optional<Recipe> parse_recipe(std::string_view text, std::string& error) {
  Recipe recipe;
  int number_of_layer = 0;
  for (std::string_view part : split(text, ';', '\n')) {
    part = trim(part);
    if (part.empty()) continue;
    // Blank pieces are not counted but mix lines are, and the count feeds both error messages and
    // default seeds.
    ++number_of_layer;
    auto tokens = words(part);
    const std::string where = "layer " + std::to_string(number_of_layer) + ": ";
    if (tokens.front() == "mix") {
      for (std::size_t i = 1; i < tokens.size(); ++i) {
        auto eq = tokens[i].find('=');
        // Stays at -1 when the key or number is wrong, so one test below catches those and
        // negative volumes.
        double volume = -1;
        if (eq != std::string_view::npos && tokens[i].substr(0, eq) == "volume")
          volume = number(tokens[i].substr(eq + 1)).value_or(-1);
        if (volume < 0) {
          error = where + "mix takes volume=NUMBER, not " + quoted(tokens[i]);
          return std::nullopt;
        }
        recipe.volume = volume;
      }
      continue;
    }
    auto wave = wave_named(tokens.front());
    if (!wave) {
      error = where + "unknown kind " + quoted(tokens.front()) +
              " (sine, square, saw, tri, noise, clicks, notes or mix)";
      return std::nullopt;
    }
    SynthLayer layer;
    layer.wave = *wave;
    if (layer.wave == Wave::Clicks) layer.frequency = 20;
    // The default seed differs from layer to layer, so two noise layers do not play the same
    // noise; seed= overrides it.
    layer.seed = static_cast<std::uint32_t>(number_of_layer);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      auto eq = tokens[i].find('=');
      if (eq == std::string_view::npos || eq == 0) {
        error = where + "expected key=value, not " + quoted(tokens[i]);
        return std::nullopt;
      }
      std::string problem;
      if (!set_key(layer, tokens[i].substr(0, eq), tokens[i].substr(eq + 1), problem)) {
        error = where + problem;
        return std::nullopt;
      }
    }
    if (layer.wave == Wave::Notes && layer.steps.empty()) {
      error = where + "notes need a seq=... of notes";
      return std::nullopt;
    }
    recipe.layers.push_back(std::move(layer));
  }
  return recipe;
}

// current refers to a layer inside recipe. Both live in this heap object, so moving a Synthesis
// leaves that reference valid; recipe.layers must not change while a layer is being rendered.
struct Synthesis::State {
  Recipe recipe;
  int rate = 0;
  std::uint32_t seed = 1;
  std::vector<float> out;
  std::size_t layer = 0;
  std::optional<LayerRender> current;
  bool done = false;
};

Synthesis::Synthesis(Recipe recipe, double duration, int sample_rate, std::uint32_t seed)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.recipe = std::move(recipe);
  s.rate = sample_rate;
  s.seed = seed;
  // Written as a negation so that a NaN duration also ends here, with an empty buffer.
  if (!(duration > 0) || sample_rate <= 0) {
    s.done = true;
    return;
  }
  s.out.assign(static_cast<std::size_t>(std::llround(duration * sample_rate)), 0.0f);
}

// The destructor and moves are defined here because unique_ptr needs the complete State to delete
// it.
Synthesis::~Synthesis() = default;
Synthesis::Synthesis(Synthesis&&) noexcept = default;
Synthesis& Synthesis::operator=(Synthesis&&) noexcept = default;

bool Synthesis::done() const { return state_->done; }

// Returns true once the sound is finished. A layer with no samples costs no budget. If the budget
// runs out on the last layer's last sample, the volume pass waits for the next call.
bool Synthesis::step(std::int64_t budget) {
  State& s = *state_;
  while (!s.done && budget > 0) {
    if (!s.current) {
      if (s.layer == s.recipe.layers.size()) {
        for (float& x : s.out) x = soft_limit(x * s.recipe.volume);
        s.done = true;
        break;
      }
      const SynthLayer& layer = s.recipe.layers[s.layer];
      // Mixes the layer's seed with the caller's, so another caller seed varies the random parts
      // of the layers while equal seeds repeat the sound.
      const std::uint32_t layer_seed = layer.seed * 2654435761u ^ s.seed * 40503u;
      s.current.emplace(layer, static_cast<std::int64_t>(s.out.size()), s.rate, layer_seed);
    }
    budget -= s.current->render(s.out, budget);
    if (s.current->done()) {
      s.current.reset();
      ++s.layer;
    }
  }
  return s.done;
}

// Moves the buffer out, so a second call does not return the samples again.
std::vector<float> Synthesis::take() { return std::move(state_->out); }

std::vector<float> synthesise(const Recipe& recipe, double duration, int sample_rate,
                              std::uint32_t seed) {
  Synthesis synthesis(recipe, duration, sample_rate, seed);
  // With this budget the layers and the final volume pass are finished in one call.
  while (!synthesis.step(std::numeric_limits<std::int64_t>::max())) {
  }
  return synthesis.take();
}

}  // namespace platform
