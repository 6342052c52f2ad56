/*
 * Tests sources and listeners through a World whose audio system uses the null device. Each test
 * drives a source, runs frames to let device time pass, and then checks the source's own answers
 * against the device's live voices and its event log. The log holds starts and explicit stops but
 * not clips that end by themselves, which is why expected event lists can be shorter than the
 * number of voices. One pair of tests is repeated for each way of switching a source off.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/audio/register_types.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

class AudioSourceTest : public ::testing::Test {
 protected:
  // Registration lets the scene data test find the type, its fields and its methods by name.
  void SetUp() override { audio::register_types(types()); }

  AudioSource& source(const char* name = "Speaker") {
    return world.create_object(name).add_component<AudioSource>();
  }
  // Valid only while a null device is installed, since null_device() returns null for other kinds.
  // The test that swaps devices installs another null one.
  NullAudioDevice& device() { return *audio_system(world).null_device(); }
  std::vector<AudioEventKind> kinds() {
    std::vector<AudioEventKind> out;
    for (auto& e : device().events()) out.push_back(e.kind);
    return out;
  }

  World world;  // 1/60 s frames
  AudioClip music{"Theme", 10.0f};
  AudioClip click{"Click", 0.5f};
  AudioClip siren{"Siren", 2.0f};
};

using K = AudioEventKind;

TEST_F(AudioSourceTest, OneShotOverlapsTheLoopingClipAndStopSilencesBoth) {
  AudioSource& s = source();
  s.set_clip(&music);
  s.set_loop(true);
  s.play();
  world.run_frames(2);
  s.play_one_shot(click);
  s.play_one_shot(siren, 0.5f);

  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 2);
  EXPECT_EQ(s.clip(), &music);  // the one-shots did not replace the source's clip
  // Three voices: the looping theme, the click and the siren.
  EXPECT_EQ(device().sounding("Speaker"), 3u);
  ASSERT_EQ(device().events().size(), 3u);
  EXPECT_EQ(device().events()[0], (AudioEvent{K::Play, "Speaker", "Theme", true, 1.0f, 0}));
  // The trailing 2 is the frame number of the device's latest tick, after the two frames run
  // above.
  EXPECT_EQ(device().events()[1], (AudioEvent{K::OneShot, "Speaker", "Click", false, 1.0f, 2}));
  EXPECT_EQ(device().events()[2], (AudioEvent{K::OneShot, "Speaker", "Siren", false, 0.5f, 2}));

  world.run_for(0.5);  // the click has ended on its own; the siren and the loop go on
  EXPECT_EQ(s.one_shots_playing(), 1);
  EXPECT_TRUE(s.is_playing());

  s.stop();
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 0);
  EXPECT_EQ(device().sounding(), 0u);
  // Only two stops for three voices: the click ran out by itself, which records nothing, so stop()
  // found just the loop and the siren.
  EXPECT_EQ(kinds(), (std::vector<K>{K::Play, K::OneShot, K::OneShot, K::Stop, K::Stop}));
  world.run_for(1.0);
  EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioSourceTest, NonLoopingClipStopsAfterItsLengthInRealTimeWhateverTheTimeScale) {
  AudioSource& s = source();
  s.set_clip(&siren);
  // Game time stands still, but the system feeds the device the unscaled delta, so the clip still
  // advances.
  world.set_time_scale(0);
  s.play();
  world.run_for(1.9);
  EXPECT_TRUE(s.is_playing());
  EXPECT_NEAR(s.time(), 1.9, 1e-3);
  // Brings the total to 2.0 s, the siren's full length, so the device drops the voice on the last
  // of these frames.
  world.run_for(0.1);
  EXPECT_FALSE(s.is_playing());
  // The ended voice's id has been pruned, and time() gives 0 without one.
  EXPECT_DOUBLE_EQ(s.time(), 0.0);
}

TEST_F(AudioSourceTest, PlayRestartsTheClipFromTheBeginning) {
  AudioSource& s = source();
  s.set_clip(&music);
  s.set_loop(true);
  s.play();
  world.run_for(1.0);
  s.play();
  EXPECT_TRUE(s.is_playing());
  EXPECT_DOUBLE_EQ(s.time(), 0.0);
  // The stop in the middle shows that a restart ends the old voice and starts a new one rather
  // than rewinding.
  EXPECT_EQ(kinds(), (std::vector<K>{K::Play, K::Stop, K::Play}));
  EXPECT_EQ(device().sounding(), 1u);
}

// One way of switching a source off, with the name used for it in test output.
struct SwitchOff {
  const char* name;
  std::function<void(AudioSource&)> off;
};
// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const SwitchOff& c, std::ostream* os) { *os << c.name; }

class SwitchedOffSource : public AudioSourceTest,
                          public ::testing::WithParamInterface<SwitchOff> {};

TEST_P(SwitchedOffSource, StartsNothing) {
  // The parent exists for the case that deactivates it; the other cases simply ignore it.
  auto& parent = world.create_object("Parent");
  auto& s = world.create_object("Speaker", &parent.transform()).add_component<AudioSource>();
  // With a clip set, a refused play() can only be due to the source being off, not to having
  // nothing to play.
  s.set_clip(&music);
  GetParam().off(s);
  s.play();
  s.play_one_shot(click);
  world.frame();
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 0);
  EXPECT_TRUE(device().events().empty());
}

TEST_P(SwitchedOffSource, SilencesWhatWasPlaying) {
  auto& parent = world.create_object("Parent");
  auto& s = world.create_object("Speaker", &parent.transform()).add_component<AudioSource>();
  s.set_clip(&music);
  s.set_loop(true);
  s.play();
  s.play_one_shot(click);
  GetParam().off(s);
  EXPECT_FALSE(s.is_playing());
  EXPECT_EQ(device().sounding(), 0u);
  // stop() ends the source's own voice before the one-shots, and each voice is recorded as stopped
  // once.
  EXPECT_EQ(kinds(), (std::vector<K>{K::Play, K::OneShot, K::Stop, K::Stop}));
}

// The last argument turns each name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, SwitchedOffSource,
    ::testing::Values(
        SwitchOff{"ComponentDisabled", [](AudioSource& s) { s.set_enabled(false); }},
        SwitchOff{"ObjectInactive", [](AudioSource& s) { s.game_object().set_active(false); }},
        SwitchOff{"ParentInactive",
                  [](AudioSource& s) { s.game_object().parent()->set_active(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, RefusedPlayIsNotHeldBackForLater) {
  AudioSource& s = source();
  // Otherwise enabling the source again would start the clip by itself and hide whether the
  // refused play had been remembered.
  s.set_play_on_awake(false);
  s.set_clip(&music);
  s.set_enabled(false);
  s.play();
  s.set_enabled(true);
  EXPECT_FALSE(s.is_playing());
  s.play();
  EXPECT_TRUE(s.is_playing());
}

TEST_F(AudioSourceTest, SwitchingAPlayOnAwakeSourceBackOnRestartsItsClip) {
  AudioSource& s = source();  // play on awake by default; no clip yet, so nothing started
  EXPECT_TRUE(device().events().empty());
  s.set_clip(&music);
  s.set_loop(true);
  s.play();
  world.run_for(1);
  s.set_enabled(false);
  s.set_enabled(true);
  EXPECT_TRUE(s.is_playing());
  EXPECT_DOUBLE_EQ(s.time(), 0.0);
  // The stop comes from disabling the source and the second play from enabling it, with no call to
  // play() in between.
  EXPECT_EQ(kinds(), (std::vector<K>{K::Play, K::Stop, K::Play}));
}

TEST_F(AudioSourceTest, VolumeIsClampedAndReachesPlayingVoices) {
  AudioSource& s = source();
  s.set_clip(&music);
  s.play();
  s.play_one_shot(siren, 0.5f);
  // Clamped to 1, so this leaves both voices at the volumes they started with.
  s.set_volume(1.5f);
  EXPECT_EQ(s.volume(), 1.0f);
  s.set_volume(0.4f);
  ASSERT_EQ(device().voices().size(), 2u);
  EXPECT_FLOAT_EQ(device().voices()[0].volume, 0.4f);
  // The one-shot follows the source at its own scale: 0.4 × 0.5 = 0.2.
  EXPECT_FLOAT_EQ(device().voices()[1].volume, 0.2f);
  s.set_volume(-2);
  EXPECT_EQ(s.volume(), 0.0f);
}

TEST_F(AudioSourceTest, MutedSourcePlaysOnInaudibly) {
  AudioSource& s = source();
  s.set_clip(&music);
  // Muting before play() checks that the voice starts at volume 0; unmuting below then has to
  // reach a live voice.
  s.set_mute(true);
  s.play();
  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(device().voices()[0].volume, 0.0f);
  s.set_mute(false);
  EXPECT_EQ(device().voices()[0].volume, 1.0f);
}

TEST_F(AudioSourceTest, PauseHoldsClipAndOneShotsWhereTheyAre) {
  AudioSource& s = source();
  s.set_clip(&siren);
  s.play();
  s.play_one_shot(click);
  world.run_for(0.25);
  s.pause();
  // Longer than what is left of either clip, so both would have ended if their clocks had kept
  // running.
  world.run_for(5);
  EXPECT_FALSE(s.is_playing());
  EXPECT_TRUE(s.is_paused());
  s.unpause();
  EXPECT_TRUE(s.is_playing());
  EXPECT_EQ(s.one_shots_playing(), 1);
  EXPECT_NEAR(s.time(), 0.25, 1e-3);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheOldOneButNotTheOneShots) {
  AudioSource& s = source();
  s.set_clip(&music);
  s.play();
  s.play_one_shot(click);
  s.set_clip(&siren);
  EXPECT_FALSE(s.is_playing());
  // set_clip() stops only the source's own voice.
  EXPECT_EQ(s.one_shots_playing(), 1);
  s.play();
  // Voices are kept in starting order, so the last one is the clip just played.
  EXPECT_EQ(device().voices().back().clip, "Siren");
}

TEST_F(AudioSourceTest, LabelsTellTwoSourcesOnOneObjectApart) {
  auto& go = world.create_object("SoundManager");
  auto& fg = go.add_component<AudioSource>();
  auto& bg = go.add_component<AudioSource>();
  fg.set_label("(AudioSource)FG");
  bg.set_label("(AudioSource)BG");
  bg.set_clip(&music);
  bg.play();
  fg.play_one_shot(click);
  EXPECT_EQ(device().sounding("(AudioSource)FG"), 1u);
  EXPECT_EQ(device().sounding("(AudioSource)BG"), 1u);
  // BG played first, so its event comes first although FG was added to the object earlier.
  EXPECT_EQ(device().events()[0].source, "(AudioSource)BG");
  fg.stop();
  EXPECT_TRUE(bg.is_playing());
}

TEST_F(AudioSourceTest, PlaysWithoutAClipDoNothing) {
  AudioSource& s = source();
  s.play();
  EXPECT_FALSE(s.is_playing());
  // Covers two attempts: play on awake when the component was added, and the explicit call above.
  EXPECT_TRUE(device().events().empty());
}

TEST_F(AudioSourceTest, SceneDataConfiguresTheSourceByFieldName) {
  const TypeInfo* type = types().find("AudioSource");
  ASSERT_NE(type, nullptr);
  auto& go = world.create_object("Alarm");
  AudioSource* s = nullptr;
  {
    World::Batch batch(world);  // as a scene load: fields first, then the source wakes
    s = static_cast<AudioSource*>(type->add_to(go));
    auto field = [&](const char* name) { return type->field_address(*s, *type->find_field(name)); };
    // Sets the reference by object id, through the base class, because the field is only known
    // here as an untyped address.
    static_cast<RefBase*>(field("clip"))->reset(siren.id());
    *static_cast<bool*>(field("loop")) = true;
    *static_cast<float*>(field("volume")) = 1.5f;
    *static_cast<bool*>(field("play_on_awake")) = true;
  }
  EXPECT_TRUE(s->is_playing());
  // The field holds 1.5 because it was written past the setter, yet the voice starts at 1.0:
  // volume() clamps on reading. No frame has run, hence frame 0.
  EXPECT_EQ(device().events().back(), (AudioEvent{K::Play, "Alarm", "Siren", true, 1.0f, 0}));
  EXPECT_TRUE(call_method(*s, "Stop"));
  EXPECT_FALSE(s->is_playing());
}

TEST_F(AudioSourceTest, ListenerAndPositionedVoicesFollowTheirObjects) {
  auto& ears = world.create_object("Ears");
  ears.add_component<AudioListener>();
  ears.transform().set_position({1, 2, 3});
  AudioSource& s = source();
  // Positions are sent only for sources with a blend above 0.
  s.set_spatial_blend(1);
  s.set_clip(&music);
  s.play();
  s.transform().set_position({5, 0, 0});
  audio_system(world).set_volume(0.5f);
  // Both objects moved after play(), so the new positions reach the device only when the frame's
  // late step runs.
  world.frame();
  EXPECT_EQ(device().listener().position, (Vec3{1, 2, 3}));
  // Master volume travels with the listener state and leaves the volumes of single voices alone.
  EXPECT_EQ(device().listener().volume, 0.5f);
  EXPECT_EQ(device().voices()[0].position, (Vec3{5, 0, 0}));
}

TEST_F(AudioSourceTest, InstallingAnotherDeviceStopsWhatPlayed) {
  AudioSource& s = source();
  s.set_clip(&music);
  s.play();
  audio_system(world).set_device(std::make_unique<NullAudioDevice>());
  EXPECT_FALSE(s.is_playing());
  s.play();
  EXPECT_TRUE(s.is_playing());
  // The new device has its own empty log, so this one event is the second play; the earlier play
  // and its stop went to the old device.
  EXPECT_EQ(device().events().size(), 1u);
}

TEST_F(AudioSourceTest, DestroyedSourceGoesQuiet) {
  AudioSource& s = source();
  s.set_clip(&music);
  s.set_loop(true);
  s.play();
  world.destroy(s.game_object());
  // The source may be gone after this frame, so the checks below ask the device and the system,
  // not s.
  world.frame();
  EXPECT_EQ(device().sounding(), 0u);
  EXPECT_TRUE(audio_system(world).sources().empty());
}

}  // namespace
