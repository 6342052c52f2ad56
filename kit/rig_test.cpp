#include <cmath>

#include "engine/settings/settings_store.h"
#include "engine/ui/touch_controls.h"
#include "kit/kit_test_support.h"

namespace kit::testing {
namespace {

using engine::Vec3;

class RigTest : public KitTest {};

TEST_F(RigTest, WalksTheCorridorAndStopsAtTheWall) {
  floor();
  box("wall_left", {-1.5f, 1, 5}, {0.2f, 2, 12});
  box("wall_right", {1.5f, 1, 5}, {0.2f, 2, 12});
  box("end_wall", {0, 1, 8}, {3, 2, 0.2f});  // near face at z = 7.9
  Rig r = rig({0.4f, 0, 0}, false);
  in.inject_key("W", true);
  run(1);
  const float z1 = r.object->transform().position().z;
  EXPECT_NEAR(z1, r.controller->walk_speed, 0.25f);  // walking speed, about a second's worth
  run(5);
  Vec3 p = r.object->transform().position();
  EXPECT_NEAR(p.z, 7.9f - r.body->radius, 0.06f);  // against the wall, not in it
  EXPECT_NEAR(p.x, 0.4f, 0.01f);
  EXPECT_NEAR(p.y, 0, 0.02f);  // gravity keeps it on the floor
  EXPECT_FALSE(r.controller->is_moving());
  in.inject_key("W", false);
}

TEST_F(RigTest, RunsWithShiftOnlyWhileStanding) {
  floor();
  Rig r = rig({}, false);
  in.inject_key("W", true);
  in.inject_key("LeftShift", true);
  run(1);
  EXPECT_TRUE(r.controller->running);
  EXPECT_NEAR(r.object->transform().position().z, r.controller->run_speed, 0.3f);
  EXPECT_EQ(r.controller->noise_radius(), r.controller->run_noise);
  r.controller->Crouch();
  world.frame();
  EXPECT_FALSE(r.controller->running);  // crouching cancels the run and is silent
  EXPECT_EQ(r.controller->noise_radius(), r.controller->crouch_noise);
  float z = r.object->transform().position().z;
  run(1);
  EXPECT_NEAR(r.object->transform().position().z - z, r.controller->crouch_speed, 0.2f);
}

TEST_F(RigTest, CrouchLowersTheCameraAndStaysDownUnderALowCeiling) {
  floor();
  Rig r = rig({}, false);
  world.frame();
  EXPECT_NEAR(r.head->local_position().y, r.controller->eye_height, 1e-4f);
  r.controller->Crouch();
  run(0.5f);
  EXPECT_NEAR(r.head->local_position().y, r.controller->crouch_eye_height, 1e-4f);
  EXPECT_NEAR(r.body->height, r.controller->crouching_height, 1e-4f);
  // A slab at 1.3 m above: no room to stand up.
  box("ceiling", {0, 1.4f, 0}, {3, 0.2f, 3});
  r.controller->StandUp();
  run(0.5f);
  EXPECT_TRUE(r.controller->crouching);
  EXPECT_NEAR(r.head->local_position().y, r.controller->crouch_eye_height, 1e-4f);
  world.destroy(*world.find("ceiling"));
  world.frame();
  r.controller->ToggleCrouch();
  run(0.5f);
  EXPECT_FALSE(r.controller->crouching);
  EXPECT_NEAR(r.head->local_position().y, r.controller->eye_height, 1e-4f);
}

TEST_F(RigTest, InputIsIgnoredWhileTheControlsCanvasIsOff) {
  floor();
  Rig r = rig({}, false);
  r.canvas->set_enabled(false);
  in.inject_key("W", true);
  in.inject_key("C", true);
  run(1);
  EXPECT_NEAR(r.object->transform().position().z, 0, 1e-4f);
  EXPECT_FALSE(r.controller->crouching);
  EXPECT_FALSE(r.controller->controls_live());
  EXPECT_EQ(r.stick->axis(), engine::Vec2{});  // the stick's keyboard stand-in is off too
  EXPECT_FALSE(in.cursor_locked());
  in.inject_key("C", false);
  r.canvas->set_enabled(true);
  run(1);
  EXPECT_TRUE(in.cursor_locked());  // mouse look holds the cursor while playing
  EXPECT_GT(r.object->transform().position().z, 1.5f);
  r.canvas->game_object().set_active(false);  // the whole HUD object off counts the same
  float z = r.object->transform().position().z;
  run(0.5f);
  EXPECT_NEAR(r.object->transform().position().z, z, 1e-4f);
  EXPECT_FALSE(in.cursor_locked());
}

TEST_F(RigTest, MouseLookTurnsWithinPitchLimitsAndFollowsTheStoredSettings) {
  floor();
  engine::settings().set_float(kLookSensitivityKey, 2);
  engine::settings().set_int(kLookInvertKey, 0);
  Rig r = rig({}, false);
  world.frame();  // the cursor locks
  ASSERT_TRUE(in.cursor_locked());
  in.inject_pointer_position({100, 100});
  world.frame();
  const float yaw0 = r.controller->yaw;
  in.inject_pointer_position({150, 100});  // 50 px right
  world.frame();
  EXPECT_NEAR(r.controller->yaw - yaw0, 50 * r.controller->mouse_degrees_per_pixel * 2, 1e-3f);
  in.inject_pointer_position({150, 5000});  // far up: the pitch stops at its limit
  world.frame();
  EXPECT_FLOAT_EQ(r.controller->pitch, r.controller->min_pitch);
  EXPECT_GT(r.controller->view_direction().y, 0.9f);  // looking up

  engine::settings().set_int(kLookInvertKey, 1);
  engine::settings().set_float(kLookSensitivityKey, -3);  // nonsense falls back to 1
  r.controller->reload_look_settings();
  EXPECT_TRUE(r.controller->invert_look);
  EXPECT_FLOAT_EQ(r.controller->look_sensitivity, 1);
  in.inject_pointer_position({150, 4990});  // down 10 px, inverted: the view goes further up
  world.frame();
  EXPECT_FLOAT_EQ(r.controller->pitch, r.controller->min_pitch);
  in.inject_pointer_position({150, 5010});  // up 20 px, inverted: the view comes down
  world.frame();
  EXPECT_NEAR(r.controller->pitch,
              r.controller->min_pitch + 20 * r.controller->mouse_degrees_per_pixel, 1e-3f);
  engine::settings().remove(kLookSensitivityKey);
  engine::settings().remove(kLookInvertKey);
}

TEST_F(RigTest, TheStickMovesAndTheLookPadTurnsOnATouchScreen) {
  floor();
  Rig r = rig({}, false);
  // The stick sits at the screen's centre (960, 540), 200 px square; a look pad to its right.
  engine::GameObject& pad_go = world.create_object("LookPad", &r.canvas->transform());
  auto& pad_rect = pad_go.add_component<engine::RectTransform>();
  pad_rect.size_delta = {400, 400};
  pad_rect.set_anchored_position({500, 0});
  pad_go.add_component<engine::Image>();
  r.controller->look_pad = &pad_go.add_component<engine::LookPad>();
  world.frame();
  const float yaw0 = r.controller->yaw;
  in.inject_touches({{1, {960, 540}}});
  world.frame();
  in.inject_touches({{1, {960, 640}}});  // pushed fully forward
  run(1);
  EXPECT_NEAR(r.object->transform().position().z, r.controller->walk_speed, 0.25f);
  EXPECT_NEAR(r.object->transform().position().x, 0, 1e-3f);
  // A second finger drags across the pad while the first still walks.
  in.inject_touches({{1, {960, 640}}, {2, {1460, 540}}});
  world.frame();
  in.inject_touches({{1, {960, 640}}, {2, {1510, 540}}});  // 50 px right
  world.frame();
  EXPECT_NEAR(r.controller->yaw - yaw0, 50 * r.controller->pad_degrees_per_pixel, 1e-3f);
  // The pad's own sensitivity scales its turn.
  r.controller->look_pad->sensitivity = 2;
  in.inject_touches({{1, {960, 640}}, {2, {1530, 540}}});  // 20 px more
  world.frame();
  EXPECT_NEAR(r.controller->yaw - yaw0, 90 * r.controller->pad_degrees_per_pixel, 1e-3f);
  in.inject_touches({});
  world.frame();
  const Vec3 p = r.object->transform().position();
  run(0.5f);
  EXPECT_LT(engine::distance(r.object->transform().position(), p), 0.05f);  // let go: it stops
}

TEST_F(RigTest, StandingStillLeavesTheHeadAloneAndALevelTurningTheRigSetsItsHeading) {
  floor();
  Rig r = rig({}, false);
  run(0.5f);  // settled on the floor, the cursor locked
  const auto head = r.head->change_count();
  run(0.5f);
  EXPECT_EQ(r.head->change_count(), head);  // nor the weapons and lights it carries
  // The level places the player facing +X: the rig walks that way from then on.
  r.object->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  world.frame();
  EXPECT_NEAR(r.controller->yaw, 90, 1e-3f);
  in.inject_key("W", true);
  run(0.5f);
  EXPECT_GT(r.object->transform().position().x, 0.8f);
  EXPECT_NEAR(r.object->transform().position().z, 0, 1e-3f);
}

TEST_F(RigTest, FootstepsPlayTheKitClipsAsItWalks) {
  floor();
  rig({}, false);
  in.inject_key("W", true);
  run(2);  // about 4.4 m at walking pace: five steps of 0.8 m
  int steps =
      one_shots("kit_footstep_1") + one_shots("kit_footstep_2") + one_shots("kit_footstep_3");
  EXPECT_GE(steps, 4);
  EXPECT_LE(steps, 6);
  EXPECT_GE(one_shots("kit_footstep_2"), 1);  // the clips take turns
  in.inject_key("W", false);
  audio().clear_events();
  run(1);
  EXPECT_EQ(one_shots("kit_footstep_1") + one_shots("kit_footstep_2") + one_shots("kit_footstep_3"),
            0);
}

}  // namespace
}  // namespace kit::testing
