// Animator controllers as shared assets and animators in scene files, read by the scene loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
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

TEST_F(AnimationSceneData, ClipsAreSharedAssetsThatStatesName) {
  write("assets/walk.json", R"({"assets": [
    {"type": "AnimationClip", "name": "walk", "length": 0.8,
     "curves": [{"path": "Hips/LegL", "property": "localRotation", "interpolation": "Smooth",
                 "keys": [{"time": 0, "value": [25, 0, 0]},
                          {"time": 0.4, "value": [-25, 0, 0], "interpolation": "Constant"}]},
                {"path": "Lamp", "property": "Light.intensity", "keys": [{"time": 0, "value": [2]}]}],
     "events": [{"time": 0.5, "function": "Attack"}]},
    {"type": "CameraPath", "name": "intro", "loop": false,
     "points": [{"time": 0, "position": [0, 2, -6], "look_at": [0, 1, 0]},
                {"time": 28.7, "position": [4, 1.7, 2], "look_at": [0, 1.5, 6]}]},
    {"type": "AnimatorController", "name": "Walker", "states": [{"name": "Walk", "clip": "anim:walk"},
                                                                 {"name": "Intro", "clip": "anim:intro"}]}]})");
  write("s.json", R"({"objects": []})");
  ASSERT_EQ(load(), std::vector<std::string>{});
  auto* walk = world_.assets().find<AnimationClip>("anim:walk");
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->problems(), std::vector<std::string>{});
  ASSERT_EQ(walk->curves.size(), 2u);
  EXPECT_EQ(walk->curves[0].target(), CurveTarget::LocalRotation);
  EXPECT_EQ(walk->curves[0].keys[1].interpolation, KeyInterpolation::Constant);
  EXPECT_EQ(walk->curves[1].target(), CurveTarget::Field);
  EXPECT_EQ(walk->curves[1].component(), "Light");
  EXPECT_EQ(walk->curves[1].member(), "intensity");
  EXPECT_EQ(walk->events.at(0).function, "Attack");
  auto* intro = world_.assets().find<CameraPath>("anim:intro");
  ASSERT_NE(intro, nullptr);
  intro->prepare();
  EXPECT_FLOAT_EQ(intro->length, 28.7f);
  ASSERT_EQ(intro->curves.size(), 2u);
  auto* walker = world_.assets().find<AnimatorController>("asset:Walker");
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(walker->states[0].clip.get(), walk);
  EXPECT_EQ(walker->states[1].clip.get(), intro);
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
