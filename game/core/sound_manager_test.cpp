/*
 * Drives the sound manager against a test world whose audio device records events and whose
 * settings live in memory. The manager is created by the first manager() call, which reads the
 * settings at that moment, so a test that needs stored values writes them beforehand. Results are
 * read from three sides: the labelled sources, the device's events and current sounds, and private
 * fields reached through reflection. The later tests follow how the master flag and the two
 * channel switches combine, and when an interrupted loop comes back.
 */
#include "game/core/sound_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/register_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/settings/settings_store.h"
#include "game/core/register_types.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

using K = engine::AudioEventKind;
// Must match the labels awake() gives its two sources, since source() and the event counts look
// them up by this text.
constexpr const char* kFG = "(AudioSource)FG";
constexpr const char* kBG = "(AudioSource)BG";

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::audio::register_types(engine::types());
    core::register_types(engine::types());
    Singleton<SoundManager>::reset_for_tests();
  }
  void TearDown() override { Singleton<SoundManager>::reset_for_tests(); }

  // The first call in a test creates the manager and runs awake(); later calls return the same
  // one.
  SoundManager& manager() { return *Singleton<SoundManager>::Instance(); }
  engine::NullAudioDevice& device() { return test_world.audio(); }
  // The manager's source labelled `label`: both sit on its own object.
  engine::AudioSource& source(const char* label) {
    for (engine::AudioSource* s : manager().game_object().get_components<engine::AudioSource>())
      if (s->label() == label) return *s;
    throw std::runtime_error(std::string("no source labelled ") + label);
  }
  engine::AudioSource& fg() { return source(kFG); }
  engine::AudioSource& bg() { return source(kBG); }
  // Counts over all recorded events, so a sound that has ended still counts; device().sounding()
  // gives what is audible now.
  std::size_t events(K kind, const char* source) {
    std::size_t n = 0;
    for (auto& e : device().events()) n += e.kind == kind && e.source == source;
    return n;
  }
  // Reads a private field by the name describe() registered. V has to be the field's declared
  // type, because the address is simply cast to it.
  template <class V>
  V field(const char* name) {
    auto* info = engine::types().find<SoundManager>();
    return *static_cast<V*>(info->field_address(manager(), *info->find_field(name)));
  }

  // Declared first because the store and world references below are initialised from it.
  creak_test::TestWorld test_world;
  engine::SettingsStore& store = test_world.settings();  // in memory
  engine::World& world = test_world.world();
  engine::AudioClip click{"GenericButtonClip", 0.3f};
  engine::AudioClip door{"Door", 0.8f};
  engine::AudioClip music{"MainMenuClip", 20.0f};
  engine::AudioClip theme{"GamePlayClip", 30.0f};
};

TEST_F(SoundManagerTest, FirstUseCreatesTheManagerWithTwoPlainSourcesAndTheFlagOn) {
  engine::log::Capture log;
  SoundManager& sm = manager();
  EXPECT_EQ(sm.game_object().name(), "(singleton) SoundManager");
  EXPECT_TRUE(log.contains(
      "[Singleton] An instance of SoundManager is needed in the scene, so '(singleton) "
      "SoundManager' was created with Stayalive."));
  EXPECT_EQ(field<engine::Ref<engine::AudioSource>>("_FGAudioSource").get(), &fg());
  EXPECT_EQ(field<engine::Ref<engine::AudioSource>>("_BGAudioSource").get(), &bg());
  // Both sources are the manager object's own: no helper objects beside or under it.
  const auto sources = sm.game_object().get_components<engine::AudioSource>();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0]->label(), kFG);  // the effects source is added first
  EXPECT_EQ(sm.transform().child_count(), 0);
  for (engine::AudioSource* s : {&fg(), &bg()}) {
    EXPECT_TRUE(s->enabled());
    EXPECT_FALSE(s->loop());
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
  }
  EXPECT_TRUE(sm.EnableSounds());
  // The field starts at 0 while the source plays at 1: awake() applies a volume only when one is
  // stored.
  EXPECT_FLOAT_EQ(field<float>("_musicVolume"), 0.0f);

  sm.PlayEffect(&click);
  EXPECT_EQ(events(K::OneShot, kFG), 1u);
  EXPECT_EQ(device().sounding(kFG), 1u);

  // Every later use is the same manager, silently, across scene changes.
  log.clear();
  world.unload_scene(world.active_scene());
  world.frame();
  EXPECT_EQ(&manager(), &sm);
  EXPECT_TRUE(log.texts().empty());
}

// `reported` marks text that parse_bool rejects: one warning is expected and the flag keeps its
// default, true.
struct StoredCase {
  const char* text;
  bool flag;
  bool reported;
};

// For example, " FALSE\t" is trimmed and lowered to "false" and turns the flag off, while "Fals e"
// keeps its inner blank, matches neither word and leaves the flag on with a warning.
TEST_F(SoundManagerTest, StoredFlagIsParsedIgnoringCaseAndBlanks) {
  const StoredCase cases[] = {
      {"True", true, false},      {"False", false, false},  {"false", false, false},
      {" FALSE\t", false, false}, {"\ntrue ", true, false}, {"yes", true, true},
      {"0", true, true},          {"", true, true},         {"Fals e", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("stored '") + c.text + "'");
    Singleton<SoundManager>::reset_for_tests();
    store.set_string(SoundManager::kSoundsSettingsKey, c.text);
    engine::log::Capture log;
    engine::GameObject& holder = world.create_object("Sound");
    // Adding the component directly runs awake() without Instance(), so this manager is never the
    // registered one and destroying it leaves the singleton's statics alone.
    auto& sm = holder.add_component<SoundManager>();
    EXPECT_EQ(sm.EnableSounds(), c.flag);
    EXPECT_EQ(log.texts(engine::log::Level::Warning).size(), c.reported ? 1u : 0u);
    world.destroy_immediate(holder);
  }
}

TEST_F(SoundManagerTest, StoredFalseSilencesClicksAndMusicButTheLoopingEffectStillPlays) {
  store.set_string(SoundManager::kSoundsSettingsKey, "False");
  SoundManager& sm = manager();
  // A stored False sets only the flag; awake() does not switch the sources off. The silence below
  // comes from the gates in the play methods.
  EXPECT_TRUE(fg().enabled());
  EXPECT_TRUE(bg().enabled());

  sm.PlayEffect(&click);
  sm.PlayBackgroundMusic(&music);
  sm.PlayVocal(&door);
  sm._defaultBGClip = &theme;
  sm.Play();
  EXPECT_TRUE(device().events().empty());

  // The two-argument form skips the gate, and with its source still enabled it is heard.
  sm.PlayEffect(&door, true);
  EXPECT_TRUE(fg().is_playing());
  EXPECT_TRUE(fg().loop());
  world.run_for(3.0);  // well past the clip's length
  EXPECT_TRUE(sm.IsEffectsPlaying());
  // The 0.8 second clip passes its end three times in 3 seconds, yet the loop counts as a single
  // Play.
  EXPECT_EQ(events(K::Play, kFG), 1u);
}

struct VolumeCase {
  float given;
  float stored;
  float applied;
};

// The field keeps max(value, 0) and the source gets that clamped to 1: 1.5 is kept as 1.5 but
// played at 1, and -2 becomes 0 in both.
TEST_F(SoundManagerTest, VolumesStoreAtLeastZeroAndApplyClamped) {
  const VolumeCase cases[] = {{1.5f, 1.5f, 1.0f},
                              {-2.0f, 0.0f, 0.0f},
                              {0.25f, 0.25f, 0.25f},
                              {0.0f, 0.0f, 0.0f},
                              {1.0f, 1.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    manager().MusicVolume(c.given);
    EXPECT_FLOAT_EQ(field<float>("_musicVolume"), c.stored);
    EXPECT_FLOAT_EQ(bg().volume(), c.applied);
    manager().EffectsVolume(c.given);
    EXPECT_FLOAT_EQ(field<float>("_effectsVolume"), c.stored);
    EXPECT_FLOAT_EQ(fg().volume(), c.applied);
  }
  // Each slider moves only its own channel.
  manager().MusicVolume(0.5f);
  // Set after the music volume, so a setter that touched the other channel would show in the 0.5
  // checked next.
  manager().EffectsVolume(0.75f);
  EXPECT_FLOAT_EQ(bg().volume(), 0.5f);
  EXPECT_FLOAT_EQ(fg().volume(), 0.75f);
}

TEST_F(SoundManagerTest, BackgroundMusicLoopsAndRestartsWhenAskedAgain) {
  SoundManager& sm = manager();
  sm.PlayBackgroundMusic(&music);
  EXPECT_TRUE(bg().loop());
  world.run_for(2.0);
  // The clip lasts 20 seconds, so the position has not wrapped; the tolerance allows for frame
  // steps.
  EXPECT_NEAR(bg().time(), 2.0, 0.05);
  sm.PlayBackgroundMusic(&music);
  EXPECT_EQ(events(K::Play, kBG), 2u);
  world.frame();
  EXPECT_LT(bg().time(), 0.1);
  // The second start replaces the first instead of layering over it.
  EXPECT_EQ(device().sounding(kBG), 1u);

  // Music goes on over a scene change.
  world.unload_scene(world.active_scene());
  world.run_for(1.0);
  EXPECT_TRUE(bg().is_playing());
}

TEST_F(SoundManagerTest, EffectsOverlapAndStopEffectSilencesTheWholeSource) {
  SoundManager& sm = manager();
  sm.PlayEffect(&door, true);
  sm.PlayEffect(&click);
  sm.PlayEffect(&click);
  // The looping door plus two one-shots of the click.
  EXPECT_EQ(device().sounding(kFG), 3u);
  EXPECT_EQ(fg().clip(), &door);  // one-shots leave the source's own clip alone

  sm.StopEffect(nullptr);
  EXPECT_EQ(device().sounding(kFG), 0u);
  EXPECT_FALSE(sm.IsEffectsPlaying());
}

TEST_F(SoundManagerTest, AnEmptyClipStartsNothingAndLeavesWhatPlaysAlone) {
  SoundManager& sm = manager();
  sm.PlayBackgroundMusic(&music);
  sm.PlayEffect(&door, true);
  // An unchanged event count also shows that PlayVocal tests the clip before it stops the source.
  const std::size_t before = device().events().size();
  sm.PlayEffect(nullptr);
  sm.PlayBackgroundMusic(nullptr);
  sm.PlayVocal(nullptr);
  EXPECT_EQ(device().events().size(), before);
  EXPECT_EQ(bg().clip(), &music);
  EXPECT_TRUE(bg().is_playing());
  EXPECT_EQ(fg().clip(), &door);
  EXPECT_TRUE(fg().is_playing());
}

TEST_F(SoundManagerTest, PlayWithoutDefaultClipWarnsAndWithOneLoopsIt) {
  engine::log::Capture log;
  manager().Play();
  // Filtering by level leaves out the info line logged when manager() creates the instance.
  EXPECT_EQ(log.texts(engine::log::Level::Warning),
            std::vector<std::string>{"Default Audio Clip is required for SoundManager "});
  EXPECT_TRUE(device().events().empty());

  manager().DefaultBGClip(&theme);
  manager().Play();
  EXPECT_EQ(bg().clip(), &theme);
  EXPECT_TRUE(bg().is_playing());
  EXPECT_TRUE(bg().loop());
}

TEST_F(SoundManagerTest, PlayVocalReplacesTheEffectsClip) {
  SoundManager& sm = manager();
  sm.PlayEffect(&click);
  sm.PlayEffect(&door, true);
  sm.PlayVocal(&click);
  EXPECT_EQ(fg().clip(), &click);
  EXPECT_TRUE(fg().loop());  // keeps the source's loop setting
  // PlayVocal stops the source first, which ends both the one-shot and the door loop, so only the
  // vocal remains.
  EXPECT_EQ(device().sounding(kFG), 1u);
  sm.PlayVocal(nullptr);
  EXPECT_EQ(fg().clip(), &click);
}

TEST_F(SoundManagerTest, MusicSwitchGatesOnlyMusicAndResumesItsLoop) {
  SoundManager& sm = manager();
  sm.PlayBackgroundMusic(&music);
  // switch_channel notes that a loop was playing before it disables the source; that note is what
  // later brings the music back.
  sm.MusicEnabled(false);
  EXPECT_FALSE(sm.MusicEnabled());
  EXPECT_FALSE(bg().enabled());
  EXPECT_EQ(device().sounding(kBG), 0u);
  EXPECT_TRUE(sm.EnableSounds());
  EXPECT_TRUE(sm.EffectsEnabled());

  sm.PlayEffect(&click);  // clicks still sound with the music off
  EXPECT_EQ(events(K::OneShot, kFG), 1u);
  // The gate returns before set_clip, so the source still holds the first clip and resumes that
  // one, not this.
  sm.PlayBackgroundMusic(&theme);  // and no new loop starts
  EXPECT_EQ(events(K::Play, kBG), 1u);

  sm.MusicEnabled(true);
  EXPECT_TRUE(bg().is_playing());
  EXPECT_EQ(bg().clip(), &music);
  EXPECT_EQ(events(K::Play, kBG), 2u);
  // Switching on a channel that is on already starts nothing again.
  sm.MusicEnabled(true);
  // The source is already enabled and the first resume cleared the loop note, so neither step
  // acts.
  EXPECT_EQ(events(K::Play, kBG), 2u);
}

TEST_F(SoundManagerTest, EffectsSwitchGatesOnlyEffects) {
  SoundManager& sm = manager();
  sm.PlayEffect(&door, true);
  sm.EffectsEnabled(false);
  EXPECT_FALSE(fg().enabled());
  EXPECT_EQ(device().sounding(kFG), 0u);
  sm.PlayEffect(&click);
  // Refused before it can stop the source or replace its clip, so the door is still there to
  // resume.
  sm.PlayVocal(&click);
  EXPECT_EQ(events(K::OneShot, kFG), 0u);
  sm.PlayBackgroundMusic(&music);
  EXPECT_TRUE(bg().is_playing());

  sm.EffectsEnabled(true);
  EXPECT_TRUE(fg().is_playing());  // the looping effect comes back
  EXPECT_EQ(fg().clip(), &door);
}

TEST_F(SoundManagerTest, PauseAndResumeSwitchBothChannelsButRespectTheirOwnSwitches) {
  SoundManager& sm = manager();
  sm.PlayBackgroundMusic(&music);
  sm.Pause();
  EXPECT_FALSE(sm.EnableSounds());
  EXPECT_FALSE(bg().enabled());
  EXPECT_FALSE(fg().enabled());
  sm.PlayEffect(&door, true);  // ungated, but the source is off
  EXPECT_EQ(device().sounding(), 0u);

  // The source is already off, so switch_channel returns early and keeps the loop noted by
  // Pause(). Recomputing it here would find nothing playing and lose the music.
  sm.MusicEnabled(false);
  // The music stays shut by its own switch, and resume_channel leaves the note set for the
  // MusicEnabled(true) that follows.
  sm.Resume();
  EXPECT_TRUE(fg().enabled());
  EXPECT_FALSE(bg().enabled());  // its own switch keeps the music off
  EXPECT_EQ(device().sounding(kBG), 0u);
  sm.MusicEnabled(true);
  EXPECT_TRUE(bg().is_playing());
  EXPECT_EQ(bg().clip(), &music);
}

TEST_F(SoundManagerTest, MusicSwitchedOnWhileTheFlagIsOffStaysSilentUntilResume) {
  SoundManager& sm = manager();
  sm.PlayBackgroundMusic(&music);
  sm.Pause();
  // The music switch was on all along, but the call still enables the source that Pause()
  // disabled. The master flag keeps music_open() false, so the loop waits for Resume().
  sm.MusicEnabled(true);
  EXPECT_TRUE(bg().enabled());
  EXPECT_EQ(device().sounding(kBG), 0u);
  sm.Resume();
  EXPECT_TRUE(bg().is_playing());
}

TEST_F(SoundManagerTest, FlagIsSavedWhenItChangesAndSurvivesARestart) {
  const creak_test::TempDir dir("creak-sound-manager");
  const auto file = dir / "settings.json";
  // Opens a new store on the file at each call, so it sees only what a save has written to disk.
  auto stored = [&] {
    return engine::SettingsStore(file).get_string(SoundManager::kSoundsSettingsKey);
  };
  {
    engine::SettingsStore on_disk(file);
    // Installed before the first manager() call, so awake() and the save in Pause() both use the
    // file-backed store.
    engine::set_settings(&on_disk);
    manager().Pause();
    EXPECT_EQ(stored(), "False");

    // The next run reads the flag back and starts silent.
    world.destroy_immediate(manager().game_object());
    // Clears the statics as a new process would, so the next manager() call builds a manager that
    // reads the flag from the file.
    Singleton<SoundManager>::reset_for_tests();
    engine::SettingsStore restarted(file);
    engine::set_settings(&restarted);
    EXPECT_FALSE(manager().EnableSounds());
    manager().PlayEffect(&click);
    EXPECT_EQ(device().sounding(), 0u);
    manager().Resume();
    EXPECT_EQ(stored(), "True");
    // Puts the in-memory store back before the two local stores leave scope, so the global
    // settings pointer does not outlive its target.
    engine::set_settings(&store);
  }
}

TEST_F(SoundManagerTest, UnchangedFlagIsNotRewrittenButPersistSettingAlwaysWrites) {
  manager().EnableSounds(true);
  // Creating the manager only reads the key with a default, and setting the flag to its current
  // value skips the save, so nothing is stored yet.
  EXPECT_FALSE(store.has(SoundManager::kSoundsSettingsKey));
  manager().PersistSetting();
  EXPECT_EQ(store.get_string(SoundManager::kSoundsSettingsKey), "True");
  manager().Pause();
  EXPECT_EQ(store.get_string(SoundManager::kSoundsSettingsKey), "False");
}

}  // namespace
}  // namespace game
