#include "platform/desktop/synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

// A recipe that fails to parse is reported here and becomes an empty one, so the calling test
// carries on and may fail again further down.
Recipe parse(const std::string& text) {
  std::string error;
  auto r = parse_recipe(text, error);
  EXPECT_TRUE(r) << text << ": " << error;
  return r ? *r : Recipe{};
}

// Zero counts as positive, so silence gives 0 and a plain sine gives two crossings per cycle.
// `end` must not exceed the size of `s`.
int zero_crossings(const std::vector<float>& s, std::size_t begin, std::size_t end) {
  int n = 0;
  for (std::size_t i = begin + 1; i < end; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

double rms(const std::vector<float>& s, std::size_t begin, std::size_t end) {
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += double(s[i]) * s[i];
  return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

TEST(Synth, RendersExactlyTheClipsLength) {
  struct Case {
    double duration;
    int rate;
    std::size_t samples;
  } cases[] = {{1.0, 44100, 44100},    {0.25, 44100, 11025}, {0.08, 44100, 3528},
               {48.0, 22050, 1058400}, {0.0, 44100, 0},      {-1.0, 44100, 0}};
  Recipe r = parse("sine freq=440; noise gain=0.1");
  for (const Case& c : cases)
    EXPECT_EQ(synthesise(r, c.duration, c.rate).size(), c.samples) << c.duration;
}

TEST(Synth, TheSameRecipeAndSeedGiveTheSameSamples) {
  Recipe r = parse("noise color=pink lp=2000; clicks freq=30 jitter=0.5");
  EXPECT_EQ(synthesise(r, 0.5, 44100, 7), synthesise(r, 0.5, 44100, 7));
  EXPECT_NE(synthesise(r, 0.5, 44100, 7), synthesise(r, 0.5, 44100, 8));
}

// Made a slice at a time (odd slices that end mid-layer, mid-click and mid-note), a recipe
// gives exactly the samples it gives at once: every layer's filters, phases and noise carry on.
TEST(Synth, MadeInSlicesItGivesTheSameSamplesAsAtOnce) {
  const Recipe r = parse(
      "saw freq=55 voices=3 detune=12 lp=260 gain=0.25 attack=0.2 trem=2 tremdepth=0.4; "
      "notes wave=sine beat=0.1 seq=A4,-,C5,E4 notedecay=0.05 lp=3000 gain=0.12; "
      "noise color=brown lp=400 hp=50 gain=0.15; clicks at=0.3 len=0.4 freq=35 jitter=0.5 "
      "click=0.006 gain=0.25; sine at=2 freq=100; mix volume=0.9");
  const std::vector<float> whole = synthesise(r, 1.0, 44100, 3);
  // Three layers run the full second and the clicks last 0.4 s, or 17640 samples, which makes
  // 149940 in all.
  const std::int64_t kLayerSamples = 3 * 44100 + 17640;  // the sine starts after the end
  for (std::int64_t slice : {1, 777, 8192, 44100, 1000000}) {
    Synthesis pieces(r, 1.0, 44100, 3);
    int steps = 0;
    while (!pieces.step(slice)) ++steps;
    EXPECT_TRUE(pieces.done());
    // `steps` leaves out the final call, the one that returns true, hence the - 1. Slices of 777
    // need at least 149940 / 777 - 1 = 191; far fewer would mean a step overran its budget. For
    // the largest slice the bound is -1 and any count passes.
    EXPECT_GE(steps, kLayerSamples / slice - 1) << slice;
    EXPECT_EQ(pieces.take(), whole) << "slices of " << slice;
  }
  Synthesis empty(r, 0.0, 44100);
  EXPECT_TRUE(empty.step(1));
  EXPECT_TRUE(empty.take().empty());
}

TEST(Synth, ATonePlaysItsFrequencyAndAGlideRises) {
  auto tone = synthesise(parse("sine freq=440 gain=0.5"), 1.0, 44100);
  EXPECT_NEAR(zero_crossings(tone, 0, tone.size()), 880, 3);

  auto glide = synthesise(parse("sine freq=200 to=800 gain=0.5"), 1.0, 44100);
  int start = zero_crossings(glide, 0, 4410), end = zero_crossings(glide, 39690, 44100);
  EXPECT_NEAR(start, 2 * 200 * 0.1, 8);
  // The glide is exponential, so the pitch is still near 200 Hz in the first tenth (about 43
  // crossings) and a little under 800 Hz in the last (about 149); the 0.97 and the tolerances
  // allow for that.
  EXPECT_NEAR(end, 2 * 800 * 0.1 * 0.97, 12);
}

TEST(Synth, LayersSoundOnlyInTheirOwnSpan) {
  // At 1000 samples a second an index is a millisecond: the layer fills 250 to 499, and the
  // loudness check keeps 10 samples clear of its fades.
  auto s = synthesise(parse("noise at=0.25 len=0.25 gain=0.5"), 1.0, 1000);
  EXPECT_EQ(rms(s, 0, 250), 0);
  EXPECT_GT(rms(s, 260, 490), 0.1);
  EXPECT_EQ(rms(s, 500, 1000), 0);
}

TEST(Synth, DecayFadesAndTremoloDips) {
  auto s = synthesise(parse("noise decay=0.1 gain=0.5"), 1.0, 8000);
  EXPECT_GT(rms(s, 0, 800), 10 * rms(s, 7200, 8000));

  // Depth 1 at 1 Hz: full at the start of each cycle, silent half way through.
  auto t = synthesise(parse("noise trem=1 tremdepth=1 gain=0.5 attack=0"), 1.0, 8000);
  EXPECT_LT(rms(t, 3800, 4200), 0.2 * rms(t, 0, 200));
}

TEST(Synth, LoudMixesAreLimitedNotClipped) {
  auto s = synthesise(parse("square freq=100 gain=5; saw freq=150 gain=5"), 0.5, 8000);
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.9f);
}

TEST(Synth, NoteSequencesRestOnDashes) {
  auto s = synthesise(parse("notes seq=A4,-,A4,- beat=0.25 wave=sine gain=0.5"), 1.0, 8000);
  // A step is 0.25 * 8000 = 2000 samples. The rest must be exactly silent, so no note may ring
  // past its own step.
  EXPECT_GT(rms(s, 100, 1900), 0.1);   // first step sounds
  EXPECT_EQ(rms(s, 2000, 4000), 0);    // second step rests
  EXPECT_GT(rms(s, 4100, 5900), 0.1);  // third sounds
  EXPECT_NEAR(zero_crossings(s, 100, 1900), 2 * 440 * 1800 / 8000.0, 6);
}

TEST(Synth, NoteNames) {
  struct Case {
    const char* name;
    double hz;
  } good[] = {{"A4", 440},       {"A3", 220},      {"C4", 261.6256},
              {"C#3", 138.5913}, {"Eb2", 77.7817}, {"B0", 30.8677}};
  for (const Case& c : good) {
    auto f = note_frequency(c.name);
    ASSERT_TRUE(f) << c.name;
    EXPECT_NEAR(*f, c.hz, 0.01) << c.name;
  }
  for (const char* bad : {"H2", "A", "a4", "A-1", "A10", "C#", "4A", ""})
    EXPECT_FALSE(note_frequency(bad)) << bad;
}

TEST(Synth, RecipesItCannotReadAreRefusedWithTheReason) {
  struct Case {
    const char* recipe;
    const char* says;
  } cases[] = {
      {"beep freq=2", "layer 1: unknown kind \"beep\""},
      {"sine; sine fre=2", "layer 2: unknown setting \"fre\""},
      {"sine freq=fast", "\"freq\" needs a number, not \"fast\""},
      {"sine freq", "expected key=value, not \"freq\""},
      {"sine gain=-1", "\"gain\" cannot be negative"},
      {"saw voices=2 detune=1e92", "\"detune\" cannot be more than 4800"},
      {"sine freq=30000", "\"freq\" cannot be more than 24000"},
      {"notes seq=A4,1e300", "\"1e300\" is not a note"},
      {"noise color=blue", "color must be white, pink or brown"},
      {"notes seq=A4,Q9", "\"Q9\" is not a note"},
      {"notes beat=0.5", "notes need a seq="},
      {"sine voices=40", "voices must be a whole number from 1 to 16"},
      {"notes seq=A4 wave=noise", "wave must be sine, square, saw or tri"},
      {"mix loud=2", "mix takes volume=NUMBER"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_recipe(c.recipe, error)) << c.recipe;
    // Only part of the message has to match, so wording around it can change freely.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.recipe << " said: " << error;
  }
}

TEST(Synth, LayersMaySitOnTheirOwnLinesAndMixScalesEverything) {
  Recipe r = parse("sine freq=220\n\n  noise gain=0.1 ;\nmix volume=0.5");
  // Blank lines and the stray semicolon add no layers, and mix sets the volume without counting as
  // one.
  ASSERT_EQ(r.layers.size(), 2u);
  EXPECT_EQ(r.volume, 0.5);
  auto quiet = synthesise(r, 0.2, 8000);
  r.volume = 1;
  auto loud = synthesise(r, 0.2, 8000);
  // Volume is applied before the soft limiter, so halving it only roughly halves the loudness.
  EXPECT_NEAR(rms(quiet, 0, quiet.size()) * 2, rms(loud, 0, loud.size()), 0.02);
}

}  // namespace
}  // namespace platform
