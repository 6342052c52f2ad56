/*
 * Checks when scenes change, what is reported when they cannot, and what outlives them, against a
 * small build of four scenes written to a temporary folder. The fixture registers the component
 * and asset types, writes the files, and opens the build in a fresh world for each test. Component
 * callbacks and the scene listener write to one shared list, calls(), so comparing that list
 * checks their order across objects. Requests made with load_scene or load_scene_async take effect
 * as world_.frame() runs, while load_scene_now acts before it returns. The last two tests go round
 * the manager and call check_build and read_build directly.
 */
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include "engine/scene/scene_test_support.h"

using namespace engine;
using namespace scene_test;

namespace {

// Asks for a scene change in update and notes what runs after the request in the same frame.
struct Changer : Behaviour {
  // Scene to ask for at the next update; empty means there is nothing to ask for.
  std::string next;
  bool requested = false;
  void update() override {
    if (next.empty()) return;
    scene_manager().load_scene(next);
    calls().push_back(game_object().name() + ".update after the request");
    // Cleared so that one assignment from a test makes one request, not a new one every frame.
    next.clear();
    requested = true;
  }
  // Shows that the object still gets its later callbacks in the frame of the request. The flag is
  // not reset, so every later frame would add a line too.
  void late_update() override {
    if (requested) calls().push_back(game_object().name() + ".late_update");
  }
  void on_destroy() override { calls().push_back(game_object().name() + ".on_destroy"); }
  static void describe(TypeBuilder<Changer>&) {}
};

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Types come before open_build, because the shared assets read there name TestData and
    // TestClip as their types.
    register_types();
    types().add<Changer>("Changer");
    // The list is a static that lives as long as the test program, so entries of the previous test
    // have to go.
    calls().clear();
    dir_.write("project.json", R"({"layers": {"Interactable": 8}, "tags": ["Enemy", "Way"]})");
    dir_.write("assets/data.json",
               R"({"type": "TestData", "name": "GameData", "LevelCompleted": 1})");
    dir_.write("assets/clips.json", R"({"type": "TestClip", "name": "Door", "duration": 0.5})");
    // Keeper moves itself to the persistent scene when it wakes, First uses both shared assets,
    // and Switch is the object that asks for a change. Only the keeper has an id; the other two
    // can be found by name alone.
    dir_.write("scenes/first.json", R"({"objects": [
      {"id": "keeper", "name": "Keeper", "components": [{"type": "Keeper"}]},
      {"name": "First", "tag": "Enemy", "components": [{"type": "Door", "data": "asset:GameData", "clip": "clip:Door"}]},
      {"name": "Switch", "components": [{"type": "Changer"}]}]})");
    dir_.write("scenes/second.json", R"({"objects": [
      {"id": "second", "name": "Second", "layer": "Interactable",
       "components": [{"type": "Door", "data": "asset:GameData"}]},
      {"name": "Late", "components": [{"type": "Door"}]}]})");
    // Lock's door field is required and missing here, which gives exactly one problem while the
    // JSON itself is well formed.
    dir_.write("scenes/broken.json", R"({"objects": [{"components": [{"type": "Lock"}]}]})");
    std::string many;
    // Thirty objects with one component each make 60 units of background work, plus 1 for the
    // file.
    for (int i = 0; i < 30; ++i)
      many += std::string(i ? "," : "") + R"({"components": [{"type": "Door"}]})";
    dir_.write("scenes/big.json", "{\"objects\": [" + many + "]}");
    dir_.write("build.json", R"({"scenes": ["scenes/first.json", "scenes/second.json",
      {"name": "Broken", "file": "scenes/broken.json"}, "scenes/big.json"]})");
    manager_ = &SceneManager::of(world_);
    auto problems = manager_->open_build(dir_.path() / "build.json");
    ASSERT_TRUE(problems.empty()) << testing::PrintToString(texts(problems));
    // Writes to the same list as the components, so the tests can see that the listener runs
    // before the new objects wake.
    manager_->add_scene_activated_listener(
        [](Scene& s) { calls().push_back("SCENE " + s.name()); });
  }

  TempDir dir_;
  World world_;
  SceneManager* manager_ = nullptr;
};

TEST_F(SceneManagerTest, TheBuildNamesScenesLayersTagsAndAssets) {
  EXPECT_EQ(manager_->scene_count_in_build(), 4);
  // An entry that is only a path takes its name from the file, so scenes/second.json is "second";
  // the third entry states its own name, "Broken".
  EXPECT_EQ(manager_->build().index_of("second"), 1);
  EXPECT_EQ(manager_->build().index_of("Broken"), 2);
  EXPECT_EQ(world_.layers().layer("Interactable"), 8);
  EXPECT_TRUE(world_.layers().has_tag("Way"));
  EXPECT_NE(world_.assets().find("asset:GameData"), nullptr);
}

TEST_F(SceneManagerTest, ASceneChangeHappensAtTheEndOfTheFrame) {
  ASSERT_TRUE(manager_->load_scene_now("first"));
  EXPECT_EQ(world_.active_scene().name(), "first");
  // Keeper and Changer wake as well but do not log it, so First is the only object listed.
  EXPECT_EQ(calls(), (std::vector<std::string>{"SCENE first", "First.awake"}));
  Ref<GameObject> first = world_.find("First");
  world_.frame();  // starts
  calls().clear();
  world_.find("Switch")->get_component<Changer>()->next = "second";
  world_.frame();
  // The request returns at once; the rest of the frame runs; then the old scene goes before
  // the new one wakes.
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Switch.update after the request", "Switch.late_update",
                                      "First.on_destroy", "Switch.on_destroy", "SCENE second",
                                      "Second.awake", "Late.awake"}));
  EXPECT_EQ(world_.active_scene().name(), "second");
  // A Ref reads as empty once its object is destroyed, where a raw pointer would dangle.
  EXPECT_FALSE(first);
  EXPECT_EQ(world_.find("First"), nullptr);
  EXPECT_EQ(world_.find("Second")->layer(), 8);
}

TEST_F(SceneManagerTest, SharedAssetsAreOneInstanceAcrossScenes) {
  ASSERT_TRUE(manager_->load_scene_now("first"));
  auto* data = world_.find("First")->get_component<Door>()->data.get();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(world_.find("First")->get_component<Door>()->clip->duration, 0.5f);
  // Changes the loaded asset in memory only. Were data.json read again for the second scene, the
  // value would be back at 1.
  data->LevelCompleted = 4;
  ASSERT_TRUE(manager_->load_scene_now("second"));
  auto* again = world_.find("Second")->get_component<Door>()->data.get();
  EXPECT_EQ(again, data);
  EXPECT_EQ(again->LevelCompleted, 4);
}

TEST_F(SceneManagerTest, ObjectsMarkedToSurviveOutliveTheirScene) {
  ASSERT_TRUE(manager_->load_scene_now("first"));
  Ref<GameObject> keeper = world_.find("Keeper");
  ASSERT_TRUE(keeper);
  // Keeper's awake has already run inside load_scene_now, so the move to the persistent scene is
  // done before any frame.
  EXPECT_EQ(keeper->scene(), &world_.persistent_scene());
  ASSERT_TRUE(manager_->load_scene_now("second"));
  ASSERT_TRUE(keeper);
  EXPECT_EQ(world_.find("Keeper"), keeper.get());
  // The scene that gave the keeper its id is gone by now, so this id has to come from the
  // manager's record of survivors.
  EXPECT_EQ(manager_->find_by_id("keeper"), keeper.get());
  EXPECT_EQ(manager_->find_by_id("second"), world_.find("Second"));
  EXPECT_EQ(manager_->name_of(*keeper), Json("@keeper"));
  // A component is named by its object's id and its own type. Late has no id in the data, so below
  // it is named by its path instead.
  EXPECT_EQ(manager_->name_of(*world_.find("Second")->get_component<Door>()), Json("@second:Door"));
  EXPECT_EQ(manager_->name_of(*world_.find("Late")), Json({{"path", "Late"}}));
  std::string why;
  EXPECT_EQ(manager_->resolve("@second:Door", why), world_.find("Second")->get_component<Door>());
  // "first" is a scene name and never was an object's id, so this covers the failing lookup and
  // the reason it hands back.
  EXPECT_EQ(manager_->resolve("@first", why), nullptr);
  EXPECT_EQ(why, "no object in this scene has the id \"first\"");
}

TEST_F(SceneManagerTest, AFailedLoadLeavesTheRunningSceneAsItWas) {
  ASSERT_TRUE(manager_->load_scene_now("first"));
  world_.frame();
  calls().clear();
  // Counted before the load, so that a half-built scene left behind in the world would show up as
  // one too many.
  const std::size_t scenes = world_.scenes().size();
  log::Capture capture;
  // True, because the name is in the build; the missing door is found only when the data is read
  // at the end of the frame.
  EXPECT_TRUE(manager_->load_scene("Broken"));
  world_.frame();
  EXPECT_EQ(world_.active_scene().name(), "first");
  EXPECT_NE(world_.find("First"), nullptr);
  EXPECT_EQ(world_.scenes().size(), scenes);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(
      capture.texts(log::Level::Error),
      std::vector<std::string>{"Scene \"Broken\" was not loaded: scenes/broken.json#/objects/0/"
                               "components/0: Lock needs \"door\" to be set."});
  EXPECT_EQ(texts(manager_->last_problems()),
            std::vector<std::string>{
                "scenes/broken.json#/objects/0/components/0: Lock needs \"door\" to be set."});
}

TEST_F(SceneManagerTest, UnknownScenesAreReported) {
  log::Capture capture;
  EXPECT_FALSE(manager_->load_scene("Nowhere"));
  EXPECT_FALSE(manager_->load_scene(9));
  // An asynchronous load hands back an operation even for a bad index, already marked as failed,
  // so callers can test it without a null check.
  auto op = manager_->load_scene_async(-1);
  EXPECT_TRUE(op->failed());
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(capture.texts(log::Level::Error),
            (std::vector<std::string>{"Scene \"Nowhere\" cannot be loaded: it is not in the build.",
                                      "Scene 9 cannot be loaded: the build has scenes 0 to 3.",
                                      "Scene -1 cannot be loaded: the build has scenes 0 to 3."}));
}

TEST_F(SceneManagerTest, BackgroundLoadingReportsProgressAndActivatesAfterwards) {
  ASSERT_TRUE(manager_->load_scene_now("first"));
  world_.frame();
  manager_->set_background_budget(
      8);  // 1 file, 30 objects, 30 components: 8 frames of work, then one to activate
  auto op = manager_->load_scene_async(3);
  EXPECT_EQ(op->scene_name(), "big");
  EXPECT_EQ(op->progress(), 0.0f);
  std::vector<float> seen;
  // The limit of 20 frames ends the loop if the load never finishes; the assertion after it then
  // fails instead of the test hanging.
  for (int i = 0; i < 20 && !op->is_done(); ++i) {
    world_.frame();
    seen.push_back(op->progress());
    if (!op->is_done()) {
      EXPECT_EQ(world_.active_scene().name(), "first");
    }
  }
  ASSERT_TRUE(op->is_done());
  EXPECT_EQ(world_.active_scene().name(), "big");
  EXPECT_FALSE(op->failed());
  // Strictly rising below 0.9 while loading, 0.9 once built, 1 after activation.
  ASSERT_EQ(seen.size(), 9u);
  // With nine entries this covers indices 0 to 6. Seven frames of 8 units do 56 of the 61, the
  // eighth does the last 5 and reaches 0.9, and the ninth activates.
  for (std::size_t i = 0; i + 2 < seen.size(); ++i) {
    EXPECT_LT(seen[i], 0.9f);
    if (i) {
      EXPECT_GT(seen[i], seen[i - 1]);
    }
  }
  EXPECT_EQ(seen[7], 0.9f);
  EXPECT_EQ(seen[8], 1.0f);
  // Dividing progress by 0.9 is how a loading bar would fill, and it has to reach exactly 1 once
  // the scene is built.
  EXPECT_EQ(std::clamp(seen[7] / 0.9f, 0.0f, 1.0f), 1.0f);
}

TEST_F(SceneManagerTest, ABackgroundLoadWaitsAtNinetyPercentWhileActivationIsHeld) {
  ASSERT_TRUE(manager_->load_scene_now("first"));
  auto op = manager_->load_scene_async("second");
  op->set_allow_scene_activation(false);
  // The default budget of 1000 units stages this small scene at once, so the remaining frames show
  // that it really waits.
  world_.run_frames(5);
  EXPECT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(world_.active_scene().name(), "first");
  EXPECT_EQ(world_.find("Second"), nullptr);  // built, asleep, not findable
  op->set_allow_scene_activation(true);
  // One frame is enough, since the scene was staged at an earlier end of frame.
  world_.frame();
  EXPECT_TRUE(op->is_done());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_NE(world_.find("Second"), nullptr);
}

TEST_F(SceneManagerTest, AFailedBackgroundLoadIsReportedAndNeverReplacesTheScene) {
  ASSERT_TRUE(manager_->load_scene_now("first"));
  log::Capture capture;
  auto op = manager_->load_scene_async("Broken");
  world_.run_frames(3);
  EXPECT_TRUE(op->failed());
  EXPECT_FALSE(op->is_done());
  EXPECT_EQ(world_.active_scene().name(), "first");
  // One message after three frames: the failure is not logged again on each of them.
  EXPECT_EQ(capture.texts(log::Level::Error).size(), 1u);
}

TEST_F(SceneManagerTest, CheckingTheBuildGathersEveryScenesProblems) {
  // Replaces a file that SetUp's build has already listed; check_build opens the build afresh in
  // its own world and so sees the new text. The problems come in build order, second before
  // broken.
  dir_.write("scenes/second.json", R"({"objects": [{"tag": "Nope"}]})");
  World check_world;
  auto problems = check_build(check_world, dir_.path() / "build.json");
  EXPECT_EQ(
      texts(problems),
      (std::vector<std::string>{
          "scenes/second.json#/objects/0/tag: The tag \"Nope\" is not one of the project's tags.",
          "scenes/broken.json#/objects/0/components/0: Lock needs \"door\" to be set."}));
  // Checking runs none of the scenes' code.
  EXPECT_TRUE(calls().empty());
}

TEST_F(SceneManagerTest, BuildFileProblems) {
  dir_.write("bad_build.json", R"({"scenes": ["scenes/first.json", "scenes/none.json",
    {"name": "first", "file": "scenes/second.json"}, 3], "extra": 1})");
  std::vector<LoadProblem> problems;
  Build build;
  // Reading succeeds as a whole although single entries are wrong; the caller has to look at the
  // problems too. The duplicate arises because the first entry is already called "first" after its
  // file.
  EXPECT_TRUE(read_build(dir_.path() / "bad_build.json", build, problems));
  EXPECT_EQ(texts(problems),
            (std::vector<std::string>{
                "bad_build.json#/extra: \"extra\" is not an entry of a build; a build has scenes, "
                "project and assets.",
                "bad_build.json#/scenes/1: The scene file \"scenes/none.json\" does not exist.",
                "bad_build.json#/scenes/2: The build already has a scene named \"first\".",
                "bad_build.json#/scenes/3: A scene entry must be a file path or {\"name\": ..., "
                "\"file\": ...}."}));
}

}  // namespace
