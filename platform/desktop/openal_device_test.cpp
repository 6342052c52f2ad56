/*
 * Runs the device against OpenAL Soft's null output and checks voice lifetimes and the number of
 * playing sources. The fixture opens a new device for each test and advances it by hand with tick,
 * so engine time moves only when a test says so. Tests that need synthesised sound call
 * finish_preparing, which removes any dependence on the worker's speed.
 */
#include "platform/desktop/openal_device.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

using engine::AudioClip;
using engine::AudioTick;
using engine::VoiceRequest;

// OpenAL Soft's "null" output mixes without a sound card, so the device runs for real on any
// machine.
class OpenAlDevice : public ::testing::Test {
 protected:
  // The variable has to be set before open, when the output is chosen. A failed assertion here
  // keeps the test body from running with a null device.
  void SetUp() override {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::string error;
    device = OpenAlAudioDevice::open(error);
    ASSERT_TRUE(device) << error;
  }
  VoiceRequest request(const AudioClip& clip, bool loop = false) {
    VoiceRequest r;
    r.clip = &clip;
    r.loop = loop;
    r.source = "test";
    return r;
  }
  // Frame numbers start at 1 and rise by one for each update.
  void tick(double seconds) { device->update(AudioTick{seconds, ++frame}); }

  std::unique_ptr<OpenAlAudioDevice> device;
  std::int64_t frame = 0;
};

// Forty ticks are about 0.67 s: past the end of the 0.5 s clip, and long enough for the 0.3 s loop
// to wrap twice. Nothing waits for the recipes, so timing must not depend on when they are made.
TEST_F(OpenAlDevice, KeepsTimeLikeTheNullDevice) {
  AudioClip clip("Click", 0.5f);
  clip.set_recipe("noise decay=0.05");
  AudioClip loop("Hum", 0.3f);
  loop.set_recipe("sine freq=110");
  engine::NullAudioDevice reference;

  engine::VoiceId a = device->start_voice(request(clip));
  engine::VoiceId b = device->start_voice(request(loop, true));
  engine::VoiceId ra = reference.start_voice(request(clip));
  engine::VoiceId rb = reference.start_voice(request(loop, true));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  for (int i = 0; i < 40; ++i) {
    tick(1.0 / 60);
    // tick has already raised frame, so both devices get the same tick.
    reference.update(AudioTick{1.0 / 60, frame});
    ASSERT_EQ(device->voice_alive(a), reference.voice_alive(ra)) << i;
    ASSERT_EQ(device->voice_alive(b), reference.voice_alive(rb)) << i;
    ASSERT_DOUBLE_EQ(device->voice_time(b), reference.voice_time(rb)) << i;
  }
  EXPECT_FALSE(device->voice_alive(a));
  EXPECT_TRUE(device->voice_alive(b));
}

// Preparing first means start_voice finds a ready buffer and sounds at once, without an update.
// Pausing takes the playing count to 0 but must leave the voice alive.
TEST_F(OpenAlDevice, MadeClipsSoundThroughASourceUntilStopped) {
  AudioClip clip("Door", 2.0f);
  clip.set_recipe("clicks freq=40 jitter=0.4; noise color=brown gain=0.2");
  device->prepare(clip);
  device->finish_preparing();
  engine::VoiceId v = device->start_voice(request(clip));
  EXPECT_EQ(device->sounding_sources(), 1);
  device->set_voice_paused(v, true);
  EXPECT_EQ(device->sounding_sources(), 0);
  EXPECT_TRUE(device->voice_alive(v));
  device->set_voice_paused(v, false);
  EXPECT_EQ(device->sounding_sources(), 1);
  device->stop_voice(v);
  EXPECT_FALSE(device->voice_alive(v));
  EXPECT_EQ(device->sounding_sources(), 0);
}

TEST_F(OpenAlDevice, AVoiceWhoseSoundIsStillBeingMadeStartsWhenItIsReady) {
  AudioClip clip("Siren", 3.0f);
  clip.set_recipe("saw freq=300 to=900 lp=2000");
  engine::VoiceId v = device->start_voice(request(clip));
  device->finish_preparing();
  // finish_preparing uploads the samples but starts no voices; the update gives the waiting voice
  // its source.
  tick(0.1);
  EXPECT_TRUE(device->voice_alive(v));
  EXPECT_EQ(device->sounding_sources(), 1);
}

TEST_F(OpenAlDevice, ClipsWithSamplesPlayThemAndClipsWithNothingKeepTimeSilently) {
  AudioClip sampled;
  // 4410 samples at 44100 a second last 0.1 s. They are uploaded inside start_voice, so there is
  // no worker to wait for.
  sampled.set_samples(std::vector<float>(4410, 0.25f), 44100);
  AudioClip bare("Nothing", 0.2f);
  engine::VoiceId s = device->start_voice(request(sampled));
  engine::VoiceId n = device->start_voice(request(bare));
  EXPECT_EQ(device->sounding_sources(), 1);
  EXPECT_TRUE(device->voice_alive(n));
  // 0.15 s lies between the two lengths; the next tick reaches 0.25 s, past the bare clip's 0.2 s.
  tick(0.15);
  EXPECT_FALSE(device->voice_alive(s));  // 0.1 s of samples
  EXPECT_TRUE(device->voice_alive(n));
  tick(0.1);
  EXPECT_FALSE(device->voice_alive(n));
}

// The second start finds the buffer queued by the first, so the recipe is parsed once and gives
// one problem. Its buffer never becomes ready, hence no playing sources.
TEST_F(OpenAlDevice, ABrokenRecipeIsReportedOnceAndTheVoiceStillKeepsTime) {
  AudioClip clip("Broken", 0.5f);
  clip.set_recipe("kazoo freq=3");
  engine::VoiceId v1 = device->start_voice(request(clip));
  engine::VoiceId v2 = device->start_voice(request(clip));
  device->finish_preparing();
  tick(0.1);
  ASSERT_EQ(device->recipe_problems().size(), 1u);
  EXPECT_NE(device->recipe_problems()[0].find("Broken: layer 1: unknown kind \"kazoo\""),
            std::string::npos);
  EXPECT_TRUE(device->voice_alive(v1));
  EXPECT_TRUE(device->voice_alive(v2));
  EXPECT_EQ(device->sounding_sources(), 0);
}

TEST_F(OpenAlDevice, MoreVoicesThanSourcesStayAliveAndTheRestAreSilent) {
  AudioClip clip("Tick", 1.0f);
  clip.set_recipe("sine freq=1000 decay=0.01");
  device->prepare(clip);
  device->finish_preparing();
  std::vector<engine::VoiceId> voices;
  // Six more voices than the 64 sources; those six stay alive by the clock alone.
  for (int i = 0; i < 70; ++i) voices.push_back(device->start_voice(request(clip)));
  for (engine::VoiceId v : voices) EXPECT_TRUE(device->voice_alive(v));
  EXPECT_EQ(device->sounding_sources(), 64);
  // A freed source goes to a voice that was waiting for one.
  device->stop_voice(voices[0]);
  // Stopping leaves 63 playing, and the update hands the free source to a waiting voice.
  tick(0.01);
  EXPECT_EQ(device->sounding_sources(), 64);
}

}  // namespace
}  // namespace platform
