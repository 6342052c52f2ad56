/*
 * Checks which table Instance points to as scenes come and go, and that the clip fields are known
 * to the type registry. The tests build small scenes in a World of their own, add a table to each
 * and unload the scenes in a chosen order.
 */
#include "game/core/audio_clips_source.h"

#include <gtest/gtest.h>

#include "engine/audio/register_types.h"
#include "engine/core/world.h"
#include "game/core/register_types.h"

namespace game {
namespace {

class AudioClipsSourceTest : public ::testing::Test {
 protected:
  // Instance is static and outlasts the World of a single test, so it is cleared before each one.
  void SetUp() override {
    engine::audio::register_types(engine::types());
    core::register_types(engine::types());
    AudioClipsSource::Instance = nullptr;
  }

  AudioClipsSource& table_in(engine::Scene& scene) {
    return world.create_object("AudioClipsSource", nullptr, &scene)
        .add_component<AudioClipsSource>();
  }

  engine::World world;
};

TEST_F(AudioClipsSourceTest, EachSceneTableTakesOverWhenThePreviousSceneGoes) {
  engine::Scene& menu = world.create_scene("MainMenu", 1);
  AudioClipsSource& first = table_in(menu);
  EXPECT_EQ(AudioClipsSource::Instance.get(), &first);

  // No other table is awake here, so on_destroy leaves Instance empty. The check follows without a
  // frame in between, which means unloading has to run on_destroy at once.
  world.unload_scene(menu);
  EXPECT_FALSE(AudioClipsSource::Instance);
  engine::Scene& selection = world.create_scene("LevelSelection", 2);
  AudioClipsSource& second = table_in(selection);
  EXPECT_EQ(AudioClipsSource::Instance.get(), &second);
  EXPECT_EQ(second.game_object().scene(), &selection);
}

TEST_F(AudioClipsSourceTest, ADuplicateNeitherReplacesTheTableNorOutlivesItsScene) {
  engine::Scene& loading = world.create_scene("Loading", 3);
  engine::Scene& gameplay = world.create_scene("GamePlay", 4);
  AudioClipsSource& old_table = table_in(loading);
  AudioClipsSource& new_table = table_in(gameplay);
  // Both tables are awake, and the one that woke first stays registered.
  EXPECT_EQ(AudioClipsSource::Instance.get(), &old_table);
  EXPECT_EQ(new_table.game_object().scene(), &gameplay);

  // The old scene goes after the new one has woken: the new scene's table takes over.
  world.unload_scene(loading);
  EXPECT_EQ(AudioClipsSource::Instance.get(), &new_table);
  world.unload_scene(gameplay);
  EXPECT_FALSE(AudioClipsSource::Instance);
}

TEST_F(AudioClipsSourceTest, EveryClipFieldIsRegisteredUnderItsName) {
  const auto* info = engine::types().find<AudioClipsSource>();
  ASSERT_NE(info, nullptr);
  for (const char* name :
       {"MainMenuClip", "LevelSelectionClip", "GamePlayClip", "PlayButtonClick", "CloseButtonClip",
        "GenericButtonClip", "LevelFailedClip", "LevelSuccessClip", "AchievementUnlockedClip",
        "JumpScars", "typewritterEfect", "grab", "Door", "LockedLock", "PlayerDead", "PowerButton",
        "SirenHead"}) {
    const engine::FieldInfo* f = info->find_field(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->type->kind, engine::ValueKind::Ref) << name;
  }
  // The loop finds missing names only; the count also catches a field that was registered without
  // being added to the list above.
  EXPECT_EQ(info->fields.size(), 17u);
}

}  // namespace
}  // namespace game
