/*
 * Advances a silent audio device by hand and checks its voice lifetimes, play positions and event
 * log against exact numbers. Tests fill a request with request_for, start voices from it, then
 * step time with run, so results depend on tick counts and not on a real clock. Clips here mostly
 * carry just a stated length; the first test covers how samples override it.
 */
#include "engine/audio/null_audio_device.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "engine/audio/audio_clip.h"

using namespace engine;

namespace {

// The request holds the clip's address, so the clip must outlive its use. The fixed source
// "Speaker" is what the recorded events are later compared with.
VoiceRequest request_for(const AudioClip& clip, bool loop = false, float pitch = 1) {
  VoiceRequest r;
  r.clip = &clip;
  r.loop = loop;
  r.pitch = pitch;
  r.source = "Speaker";
  return r;
}

// The frame number is read back from the device on each pass, so separate calls continue one
// count: run 3, then run 2, ends at frame 5.
void run(NullAudioDevice& device, int frames, double dt = 1.0 / 60.0) {
  for (int i = 0; i < frames; ++i) device.update({dt, device.frame() + 1});
}

TEST(AudioClipTest, SamplesDecideTheLengthOverTheStatedDuration) {
  AudioClip clip("Beep", 3.0f);
  EXPECT_DOUBLE_EQ(clip.duration(), 3.0);
  auto before = clip.revision();
  clip.set_samples(std::vector<float>(22050, 0.0f), 44100);
  // 22050 samples at 44100 per second last 0.5 s, which replaces the stated 3 s.
  EXPECT_DOUBLE_EQ(clip.duration(), 0.5);
  EXPECT_NE(clip.revision(), before);
  // Without samples the stated duration applies again, so it must survive set_samples.
  clip.set_samples({}, 44100);
  EXPECT_DOUBLE_EQ(clip.duration(), 3.0);
  clip.set_samples(std::vector<float>(100, 0.0f), 0);  // no rate: the samples cannot be timed
  EXPECT_DOUBLE_EQ(clip.duration(), 3.0);
}

struct TimingCase {
  const char* name;
  float length;
  bool loop;
  float pitch;
  int frames;  // at 1/60 s
  bool alive;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in place
// of its raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class NullDeviceTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(NullDeviceTiming, VoicesEndAfterTheirLengthUnlessLooping) {
  const TimingCase& c = GetParam();
  NullAudioDevice device;
  AudioClip clip("Clip", c.length);
  VoiceId v = device.start_voice(request_for(clip, c.loop, c.pitch));
  ASSERT_NE(v, 0u);
  run(device, c.frames);
  EXPECT_EQ(device.voice_alive(v), c.alive) << c.name;
}

// Lengths count clip time, which pitch scales: at pitch 2, 30 ticks cover the full second; at 0.5,
// 119 ticks cover 119/120 s and the voice is still alive.
INSTANTIATE_TEST_SUITE_P(
    Cases, NullDeviceTiming,
    ::testing::Values(TimingCase{"one frame short of its second", 1.0f, false, 1, 59, true},
                      TimingCase{"exactly its second", 1.0f, false, 1, 60, false},
                      TimingCase{"looping goes on", 1.0f, true, 1, 600, true},
                      TimingCase{"double pitch halves the time", 1.0f, false, 2, 30, false},
                      TimingCase{"half pitch doubles it", 1.0f, false, 0.5f, 119, true},
                      TimingCase{"zero length ends at the next tick", 0.0f, false, 1, 1, false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "looping goes on" becomes
      // "looping_goes_on".
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(NullAudioDeviceTest, LoopsWrapTheirTimeAndPausedVoicesStandStill) {
  NullAudioDevice device;
  AudioClip clip("Loop", 1.0f);
  VoiceId loop = device.start_voice(request_for(clip, true));
  VoiceId held = device.start_voice(request_for(clip));
  device.set_voice_paused(held, true);
  run(device, 90);
  // 90 ticks are 1.5 s, which wraps to 0.5 in a 1 s loop. The tolerance absorbs the rounding of
  // summed 1/60 steps.
  EXPECT_NEAR(device.voice_time(loop), 0.5, 1e-4);
  EXPECT_TRUE(device.voice_alive(held));
  EXPECT_DOUBLE_EQ(device.voice_time(held), 0.0);
  // A paused voice stays alive but is not counted as sounding.
  EXPECT_EQ(device.sounding(), 1u);
}

TEST(NullAudioDeviceTest, RecordsStartsAndStopsWithTheFrameTheyHappenedIn) {
  NullAudioDevice device;
  AudioClip clip("Door", 2.0f);
  run(device, 3);
  VoiceRequest r = request_for(clip);
  r.volume = 0.25f;
  r.one_shot = true;
  VoiceId v = device.start_voice(r);
  run(device, 2);
  device.stop_voice(v);
  device.stop_voice(v);  // already stopped: nothing more to record
  device.stop_voice(12345);
  // One start and one effective stop: the repeated stop and the unknown id add nothing. The stop
  // event repeats the voice's source, clip and volume.
  ASSERT_EQ(device.events().size(), 2u);
  EXPECT_EQ(device.events()[0],
            (AudioEvent{AudioEventKind::OneShot, "Speaker", "Door", false, 0.25f, 3}));
  EXPECT_EQ(device.events()[1],
            (AudioEvent{AudioEventKind::Stop, "Speaker", "Door", false, 0.25f, 5}));
}

TEST(NullAudioDeviceTest, KeepsOnlyTheNewestEventsWithinItsLimit) {
  NullAudioDevice device;
  device.set_event_limit(3);
  AudioClip a("A", 1), b("B", 1), c("C", 1), d("D", 1);
  for (const AudioClip* clip : {&a, &b, &c, &d}) device.start_voice(request_for(*clip));
  ASSERT_EQ(device.events().size(), 3u);
  // Four starts against a limit of three push out the oldest, A.
  EXPECT_EQ(device.events().front().clip, "B");
  EXPECT_EQ(device.events().back().clip, "D");
}

TEST(NullAudioDeviceTest, StartsNothingWithoutAClip) {
  NullAudioDevice device;
  VoiceRequest r;
  EXPECT_EQ(device.start_voice(r), 0u);
  EXPECT_TRUE(device.events().empty());
}

}  // namespace
