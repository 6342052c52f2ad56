// The splash, loading and game-manager scene changes on a small build of fixture scenes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/register_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_types.h"
#include "game/core/game_manager.h"
#include "game/core/register_types.h"
#include "tests/support/build_loader.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

// Records the loading bar's fill at the end of every frame that its scene lives through.
struct FillProbe : engine::Behaviour {
  engine::Ref<engine::Image> bar;
  // Static because the probe goes away with the loading scene, while the test reads the values
  // after the gameplay scene has taken over.
  static inline std::vector<float> fills;
  void late_update() override { fills.push_back(bar->fill_amount()); }
  static void describe(engine::TypeBuilder<FillProbe>& t) { t.field("bar", &FillProbe::bar); }
};

// The order sets the build indices: GamePlay is fifth and so has index 4, the one that
// LoadingScriptHandler loads.
constexpr const char* kBuild = R"({
  "scenes": [
    {"name": "Splash", "file": "scenes/splash.json"},
    {"name": "MainMenu", "file": "scenes/menu.json"},
    {"name": "LevelSelection", "file": "scenes/empty.json"},
    {"name": "Loading", "file": "scenes/loading.json"},
    {"name": "GamePlay", "file": "scenes/gameplay.json"}
  ]})";

// The asset that the managers in the splash and menu scenes both refer to as "asset:GameData".
constexpr const char* kGameData =
    R"({"type": "GameData", "name": "GameData", "LevelCompleted": 0, "PlayerName": ""})";

constexpr const char* kSplash = R"({"objects": [
  {"id": "manager", "name": "GameManager",
   "components": [{"type": "GameManager", "GData": "asset:GameData"}]},
  {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "bar", "name": "LoadingBar", "components": [
      {"type": "RectTransform"},
      {"type": "Image", "image_type": "Filled", "fill_method": "Horizontal", "fill_amount": 0}]}]},
  {"id": "splash", "name": "Splash",
   "components": [{"type": "SplashLoading", "LoadingBar": "@bar"}]}
]})";

// Carries a GameManager of its own, so a test can start here directly, and arriving from the
// splash creates the duplicate that has to remove itself.
constexpr const char* kMenu = R"({"objects": [
  {"id": "manager", "name": "GameManager",
   "components": [{"type": "GameManager", "GData": "asset:GameData"}]}
]})";

// The probe sits beside the loader and watches the same image, so it stops recording when this
// scene is replaced.
constexpr const char* kLoading = R"({"objects": [
  {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"id": "bar", "name": "LoadingBar", "components": [
      {"type": "RectTransform"},
      {"type": "Image", "image_type": "Filled", "fill_amount": 0}]}]},
  {"id": "loading", "name": "Loading", "components": [
    {"type": "LoadingScriptHandler", "LoadingBar": "@bar:Image"},
    {"type": "FillProbe", "bar": "@bar:Image"}]}
]})";

// The objects are empty; only their number matters, as it gives the background load enough work to
// spread over frames. Two objects would get the ids "o0" and "o1", with a comma before each one
// but the first.
std::string gameplay_scene(int objects) {
  std::string json = R"({"objects": [)";
  for (int i = 0; i < objects; ++i) {
    if (i) json += ",";
    json +=
        R"({"id": "o)" + std::to_string(i) + R"(", "name": "Thing)" + std::to_string(i) + R"("})";
  }
  return json + "]}";
}

class SceneFlowTest : public ::testing::Test {
 protected:
  // Types are registered before the build is loaded, since the scene files refer to components by
  // their registered names. The recorded fills are static and would otherwise carry over from an
  // earlier test.
  void SetUp() override {
    engine::audio::register_types(engine::types());
    engine::ui::register_types(engine::types());
    core::register_types(engine::types());
    engine::types().add<FillProbe>("FillProbe");
    GameManager::Instance = nullptr;
    FillProbe::fills.clear();

    dir = temp_.path();
    write("build.json", kBuild);
    write("assets/GameData.json", kGameData);
    write("scenes/splash.json", kSplash);
    write("scenes/menu.json", kMenu);
    write("scenes/empty.json", R"({"objects": []})");
    write("scenes/loading.json", kLoading);
    write("scenes/gameplay.json", gameplay_scene(40));
    creak_test::load_build(world, dir / "build.json");
  }

  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((dir / name).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // build is loaded.
    std::ofstream(dir / name) << text;
  }
  engine::SceneManager& scenes() { return engine::SceneManager::of(world); }
  std::string active() { return world.active_scene().name(); }
  // Switches scenes at once, without a frame, unlike GameManager::ChangeScene.
  void load(const char* name) { ASSERT_TRUE(scenes().load_scene_now(name)) << name; }

  // Declared before the world, so it is destroyed after it and the files outlive everything loaded
  // from them.
  creak_test::TempDir temp_{"creak-flow"};
  std::filesystem::path dir;
  engine::World world;  // 1/60 s frames
};

TEST_F(SceneFlowTest, SplashFillsTheBarOverFiveSecondsThenOpensTheMainMenu) {
  load("Splash");
  // The image belongs to the splash scene, so it must not be read once the main menu is open.
  engine::Image& bar = *scenes().find_by_id("bar")->get_component<engine::Image>();
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.0f);
  world.run_for(2.5);
  EXPECT_NEAR(bar.fill_amount(), 0.75f, 0.02f);  // OutQuad at half time
  // Now at 4.95 s: the eased fill is 1 - 0.01 * 0.01 = 0.9999, while the scene has not changed
  // yet. The next 0.1 s crosses the five-second mark.
  world.run_for(2.45);
  EXPECT_EQ(active(), "Splash");
  EXPECT_GT(bar.fill_amount(), 0.99f);
  world.run_for(0.1);
  EXPECT_EQ(active(), "MainMenu");
}

TEST_F(SceneFlowTest, SplashWaitsInRealTimeWhateverTheTimeScale) {
  load("Splash");
  // With scaled time frozen, only a wait in real time can still finish within these 5.1 s.
  world.set_time_scale(0);
  world.run_for(5.1);
  EXPECT_EQ(active(), "MainMenu");
}

TEST_F(SceneFlowTest, LoadingShowsProgressAndReadsFullAtNineTenths) {
  load("Loading");
  scenes().set_background_budget(4);  // spread the gameplay scene over several frames
  // More frames than the 40 objects need at this budget, so the switch has happened by the end.
  world.run_frames(60);
  ASSERT_EQ(active(), "GamePlay");
  const std::vector<float>& fills = FillProbe::fills;
  ASSERT_GE(fills.size(), 5u);
  // The bar may pause but must never move backwards.
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  // At least three partly filled frames prove that the bar followed the load instead of jumping
  // from empty to full.
  EXPECT_GT(std::count_if(fills.begin(), fills.end(), [](float f) { return f > 0 && f < 1; }), 2);
  // The last frame of the loading scene is the one in which the staged load reports 0.9.
  EXPECT_FLOAT_EQ(fills.back(), 1.0f);
}

TEST_F(SceneFlowTest, GameManagerKeepsTheLevelAcrossScenesAndTheMenuCopyRemovesItself) {
  load("Splash");
  GameManager& first = *GameManager::Instance;
  first.SelectedLevel = 6;
  first.ChangeScene("MainMenu");
  EXPECT_EQ(active(), "Splash");  // not before the end of the frame
  world.frame();
  EXPECT_EQ(active(), "MainMenu");
  // A second frame lets the menu's own GameManager finish removing itself before the managers are
  // counted.
  world.frame();
  EXPECT_EQ(GameManager::Instance.get(), &first);
  EXPECT_EQ(world.find_objects_of_type<GameManager>().size(), 1u);

  // LevelSelection and Loading contain no manager, so there the surviving one is all there is.
  // MainMenu comes twice to reload the scene that is already active, which brings in another
  // duplicate. For Loading, two frames are also few enough that its own background load has not
  // yet replaced it.
  for (const char* next : {"LevelSelection", "Loading", "MainMenu", "MainMenu"}) {
    GameManager::Instance->ChangeScene(next);
    world.run_frames(2);
    EXPECT_EQ(active(), next);
    EXPECT_EQ(GameManager::Instance.get(), &first);
    EXPECT_EQ(GameManager::Instance->SelectedLevel, 6);
  }
  // Entering the gameplay scene and restarting it (loading it again) keeps the level.
  for (int play = 0; play < 2; ++play) {
    // Named directly here, so the gameplay scene opens without passing through the loading scene.
    GameManager::Instance->ChangeScene("GamePlay");
    world.run_frames(2);
    EXPECT_EQ(active(), "GamePlay");
    EXPECT_EQ(GameManager::Instance.get(), &first);
    EXPECT_EQ(GameManager::Instance->SelectedLevel, 6);
  }
  // The surviving manager still points to the shared data asset after all these scene changes.
  EXPECT_EQ(first.GData.get(), world.assets().find("asset:GameData"));
}

TEST_F(SceneFlowTest, ChangeSceneToAnUnknownNameLeavesTheSceneRunning) {
  load("MainMenu");
  engine::log::Capture log;
  GameManager::Instance->ChangeScene("Nowhere");
  // Scene changes wait for the end of the frame, so one has to run before the result means
  // anything. The bad name is reported exactly once.
  world.frame();
  EXPECT_EQ(active(), "MainMenu");
  EXPECT_EQ(log.texts(engine::log::Level::Error).size(), 1u);
}

}  // namespace
}  // namespace game
