// Animator controllers as shared assets and animators in scene files, read by the scene loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/animation/register_types.h"
#include "engine/render/register_types.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_test_support.h"

using namespace engine;

namespace {

// The JSON in these tests names components and assets by their type strings, so the animation and
// render types are added to the registry before a test writes or loads anything.
class AnimationSceneData : public scene_test::SceneDataTest {
 protected:
  void SetUp() override {
    scene_test::register_types();
    animation::register_types(types());
    render::register_types(types());
  }
};

// Follows one controller through a trigger and then a numeric condition. A float that was never
// set reads as 0, which already satisfies "hp Less 1", so hp is first set to 5; that way only the
// later change to 0 can lead to "Dead".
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
  // No frame has run yet: reading the state binds the controller on demand and starts it in its
  // default state.
  EXPECT_EQ(a->current_state(), "Idle");
  EXPECT_EQ(a->update_mode(), AnimatorUpdateMode::UnscaledTime);
  a->set_float("hp", 5);
  // Setting a trigger only stores a flag; the transition is taken inside the next frame's step.
  // That step also uses the flag up, so "Run" is not entered again on the second frame.
  a->set_trigger("run");
  world_.frame();
  // The target counts as the current state from the moment a fade begins, so this holds even while
  // the 0.1 s blend is still running.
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
  // The curve asks for "Smooth", but this key names its own interpolation, and the key's choice
  // wins.
  EXPECT_EQ(walk->curves[0].keys[1].interpolation, KeyInterpolation::Constant);
  // "Light.intensity" is not one of the transform properties, so it is split at the dot into a
  // component type and a member name.
  EXPECT_EQ(walk->curves[1].target(), CurveTarget::Field);
  EXPECT_EQ(walk->curves[1].component(), "Light");
  EXPECT_EQ(walk->curves[1].member(), "intensity");
  EXPECT_EQ(walk->events.at(0).function, "Attack");
  auto* intro = world_.assets().find<CameraPath>("anim:intro");
  ASSERT_NE(intro, nullptr);
  // The path's JSON gives no length. After prepare() the length equals the time of the last point,
  // 28.7, and the two points are expressed as two curves.
  intro->prepare();
  EXPECT_FLOAT_EQ(intro->length, 28.7f);
  ASSERT_EQ(intro->curves.size(), 2u);
  auto* walker = world_.assets().find<AnimatorController>("asset:Walker");
  ASSERT_NE(walker, nullptr);
  // Comparing pointers shows that the states refer to the loaded assets themselves and not to
  // copies of them.
  EXPECT_EQ(walker->states[0].clip.get(), walk);
  EXPECT_EQ(walker->states[1].clip.get(), intro);
}

// A cut-scene as a designer writes it: a path of two stops with an event at its end, on an
// inactive rig whose camera sits above the player's.
TEST_F(AnimationSceneData, CutSceneRigFromDataPlaysItsPathWhenActivated) {
  write("assets/intro.json", R"({"type": "CameraPath", "name": "intro",
    "points": [{"time": 0, "position": [0, 2, -6], "look_at": [0, 1, 0]},
               {"time": 1, "position": [4, 2, 0], "look_at": [0, 1, 0]}],
    "events": [{"time": 1, "function": "Open"}]})");
  write("s.json", R"({"objects": [
    {"id": "player", "name": "PlayerCam", "components": [{"type": "Camera"}]},
    {"id": "rig", "name": "CutCams", "active": false, "components": [
      {"type": "Camera", "depth": 1}, {"type": "Animator", "clip": "anim:intro"},
      {"type": "Door"}]}]})");
  ASSERT_EQ(load(), std::vector<std::string>{});
  RenderSystem& rs = world_.system<RenderSystem>();
  EXPECT_EQ(rs.view_camera()->game_object().name(), "PlayerCam");
  GameObject* found = nullptr;
  // The rig is still inactive here, so it is searched for by name in a walk over the objects. The
  // conditional keeps an earlier match when later objects have other names.
  world_.for_each_object([&](GameObject& g) { found = g.name() == "CutCams" ? &g : found; }, true);
  ASSERT_NE(found, nullptr);
  GameObject& rig = *found;
  rig.set_active(true);
  // No frame runs between the activation and this check: the rig's camera, with depth 1, has to
  // take over the view at once.
  EXPECT_EQ(rs.view_camera(), rig.get_component<Camera>());
  world_.run_for(1.0);
  Vec3 at = rig.transform().position();
  EXPECT_NEAR(at.x, 4, 1e-3);
  EXPECT_NEAR(at.z, 0, 1e-3);
  // Both directions have unit length, so the dot product is the cosine of the angle between them;
  // 0.9999 allows a little under one degree of error.
  EXPECT_GT(dot(rig.transform().forward(), (Vec3{0, 1, 0} - at).normalized()), 0.9999f);
  world_.run_for(0.5);
  // The event sits exactly at the end of the path. Running 1.5 s in all makes sure that it has
  // fired despite rounding of the frame times, and that it fired once, not on each frame spent at
  // the end.
  EXPECT_EQ(rig.get_component<scene_test::Door>()->opened, 1);
  EXPECT_NEAR(rig.transform().position().x, 4, 1e-3);  // a path holds its last stop
  rig.set_active(false);
  EXPECT_EQ(rs.view_camera()->game_object().name(), "PlayerCam");
}

TEST_F(AnimationSceneData, AnAnimatorInASceneFilePosesTheChildrenNamedByItsCurves) {
  write("assets/wave.json", R"({"type": "AnimationClip", "name": "wave", "length": 1,
    "curves": [{"path": "Body/Arm", "property": "localRotation",
                "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 90]}]}]})");
  write("s.json", R"({"objects": [{"name": "Kid", "components": [
      {"type": "Animator", "clip": "anim:wave"}],
    "children": [{"name": "Body", "children": [{"name": "Arm"}]}]}]})");
  ASSERT_EQ(load(), std::vector<std::string>{});
  GameObject* arm = world_.find("Kid/Body/Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(world_.find("Kid")->get_component<Animator>()->bound_tracks(), 1u);
  world_.run_for(0.5);
  // Half way between the keys at 0 and 90 degrees the arm stands at 45; the tolerance absorbs the
  // rounding of summed frame times.
  EXPECT_NEAR(arm->transform().local_euler_angles().z, 45, 0.5);
}

TEST_F(AnimationSceneData, BadEnumNamesAreReported) {
  write("assets/c.json", R"({"type": "AnimatorController", "name": "C", "states": [{"name": "A"}],
    "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "p", "mode": "Bigger"}]}]})");
  write("s.json", R"({"objects": []})");
  auto problems = load();
  // The count is asserted before problems[0] is read, so an empty list ends the test here. The
  // message has to quote the bad name, so that an author can find it in the data.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Bigger"), std::string::npos) << problems[0];
}

}  // namespace
