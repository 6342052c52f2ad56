// The shipped splash and loading scenes, the game-data record and the clip table load cleanly
// from the real build and do what the flow needs of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/register_types.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_types.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_data.h"
#include "game/core/register_types.h"
#include "tests/support/source_tree.h"

namespace game {
namespace {

using creak_test::content_dir;

class ContentTest : public ::testing::Test {
 protected:
  // The types are registered before the build is opened, because opening it already reads the
  // assets that use them. A reported problem in one of this module's files fails the test without
  // stopping it.
  void SetUp() override {
    engine::audio::register_types(engine::types());
    engine::ui::register_types(engine::types());
    core::register_types(engine::types());
    // Other modules' assets and scenes are checked where their types are known; here only the
    // files this module ships must be clean.
    for (const auto& p : scenes().open_build(content_dir() / "build.json"))
      if (p.file == "build.json" || p.file == "assets/GameData.json" ||
          p.file == "assets/clips.json")
        ADD_FAILURE() << p.text();
  }
  engine::SceneManager& scenes() { return engine::SceneManager::of(world); }

  engine::World world;
};

TEST_F(ContentTest, BuildOrderPutsTheGameplaySceneAtIndexFour) {
  const char* const order[] = {"MainMenu", "LevelSelection", "Loading", "GamePlay"};
  ASSERT_EQ(scenes().build().scenes.size(), 5u);
  // The names are compared from index 1 on, so order[3], GamePlay, is checked against build index
  // 4. The scene at index 0 only counts towards the five.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scenes().build().scenes[i + 1].name, order[i]);
}

TEST_F(ContentTest, GameDataStartsEmpty) {
  auto* data = world.assets().find<GameData>("asset:GameData");
  // The values expected below equal the defaults in the class, so it is this lookup that shows the
  // asset was really loaded.
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->LevelCompleted, 0);
  EXPECT_EQ(data->TotalScores, 0);
  EXPECT_EQ(data->Coins, 0);
  EXPECT_EQ(data->Cash, 0);
  EXPECT_EQ(data->PlayerName, "");
  EXPECT_FALSE(data->SetPlayerName);
}

TEST_F(ContentTest, EveryClipFieldHasANamedClipWithALength) {
  // The names come from the registered fields, so a new clip field is covered without touching
  // this test: Door, for example, needs an asset "clip:Door" that lasts longer than zero seconds.
  for (const engine::FieldInfo* f : engine::types().find<AudioClipsSource>()->all_fields()) {
    auto* clip = world.assets().find<engine::AudioClip>("clip:" + f->name);
    ASSERT_NE(clip, nullptr) << f->name;
    EXPECT_GT(clip->duration(), 0.0) << f->name;
  }
}

TEST_F(ContentTest, SplashAndLoadingScenesLoadWithTheirBars) {
  // A failed ASSERT leaves the whole test, so Loading is not tried when Splash has no bar; the
  // trace tells which scene failed.
  for (const char* name : {"Splash", "Loading"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(scenes().load_scene_now(name));
    engine::GameObject* bar = scenes().find_by_id("loading_bar");
    ASSERT_NE(bar, nullptr);
    auto* image = bar->get_component<engine::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image_type, engine::ImageType::Filled);
    EXPECT_FLOAT_EQ(image->fill_amount(), 0.0f);
  }
}

TEST_F(ContentTest, SplashBarIsFullAfterFiveSeconds) {
  ASSERT_TRUE(scenes().load_scene_now("Splash"));
  auto* image = scenes().find_by_id("loading_bar")->get_component<engine::Image>();
  // Stops just short of five seconds, while Splash is still the active scene and its image can
  // still be read. With a tolerance of 0.001 the bar must have reached 0.999 by then; an even fill
  // over exactly five seconds would stand at 0.998.
  world.run_for(4.99);
  EXPECT_EQ(world.active_scene().name(), "Splash");
  EXPECT_NEAR(image->fill_amount(), 1.0f, 1e-3f);
}

}  // namespace
}  // namespace game
