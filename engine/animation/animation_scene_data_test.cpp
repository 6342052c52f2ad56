// Animator controllers as shared assets and animators in scene files, read by the scene loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/register_animation_types.h"
#include "engine/scene/scene_loader.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class AnimationSceneData : public ::testing::Test {
 protected:
  void SetUp() override {
    register_animation_types(types());
    std::string tmpl = (fs::temp_directory_path() / "creak-anim-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::vector<std::string> load() {
    std::vector<LoadProblem> problems;
    load_shared_assets(dir_ / "assets", dir_, world_.assets(), problems);
    SceneLoader loader(world_, {"S", 0, dir_ / "s.json", dir_});
    loader.step();
    for (auto& p : loader.problems()) problems.push_back(p);
    if (loader.ok()) {
      World::Batch batch(world_);
      loader.activate();
    }
    std::vector<std::string> out;
    for (auto& p : problems) out.push_back(p.text());
    return out;
  }

  fs::path dir_;
  World world_;
};

TEST_F(AnimationSceneData, ControllerFromDataDrivesTheAnimator) {
  write("assets/clown.json", R"({"type": "AnimatorController", "name": "Clown",
    "default_state": "Idle",
    "states": [{"name": "Idle"}, {"name": "Run", "length": 0.5, "pose": "sprint"},
               {"name": "Dead", "loop": false, "length": 2}],
    "any_state_transitions": [{"to": "Run", "trigger": "run", "duration": 0.1},
                              {"to": "Dead", "conditions": [{"parameter": "hp", "mode": "Less",
                                                             "threshold": 1}]}]})");
  write("s.json", R"({"objects": [{"name": "Clown", "components": [
    {"type": "Animator", "controller": "asset:Clown", "update_mode": "UnscaledTime"}]}]})");
  ASSERT_EQ(load(), std::vector<std::string>{});
  auto* a = world_.find("Clown")->get_component<Animator>();
  EXPECT_EQ(a->current_state(), "Idle");
  EXPECT_EQ(a->update_mode(), AnimatorUpdateMode::UnscaledTime);
  a->set_float("hp", 5);
  a->set_trigger("run");
  world_.frame();
  EXPECT_EQ(a->current_state(), "Run");
  EXPECT_EQ(a->pose().pose, "sprint");
  a->set_float("hp", 0);
  world_.frame();
  EXPECT_EQ(a->current_state(), "Dead");
}

TEST_F(AnimationSceneData, BadEnumNamesAreReported) {
  write("assets/c.json", R"({"type": "AnimatorController", "name": "C", "states": [{"name": "A"}],
    "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "p", "mode": "Bigger"}]}]})");
  write("s.json", R"({"objects": []})");
  auto problems = load();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Bigger"), std::string::npos) << problems[0];
}

}  // namespace
