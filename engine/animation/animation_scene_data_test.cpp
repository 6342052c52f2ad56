// Animator controllers as shared assets and animators in scene files, read by the scene loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/register_animation_types.h"
#include "engine/scene/scene_test_support.h"

using namespace engine;

namespace {

class AnimationSceneData : public scene_test::SceneDataTest {
 protected:
  void SetUp() override { register_animation_types(types()); }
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
