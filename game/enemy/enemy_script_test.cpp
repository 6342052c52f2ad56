#include "game/enemy/enemy_script.h"

#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/enemy/enemy_test_support.h"
#include "game/gameplay_ui/ui_manager.h"
#include "kit/hit_points.h"

namespace game {
namespace {

using Strings = std::vector<std::string>;

class ClownTest : public enemy_test::ChaseWorld {
 protected:
  engine::NavMeshAgent& agent() { return component<engine::NavMeshAgent>("clown"); }
  engine::Animator& anim() { return component<engine::Animator>("clown"); }
  Strings last_triggers() { return triggers_of_last_frame(anim(), frame_count()); }
  bool shown(const char* panel) { return object(panel).active_self(); }
  double realtime() const { return world_->time().unscaled_time; }
  // Runs frames until `panel` shows; the real time it showed at, or -1 within `limit` seconds.
  double real_time_when_shown(const char* panel, double limit) {
    const double end = realtime() + limit;
    while (realtime() < end) {
      frame();
      if (shown(panel)) return realtime();
    }
    return -1;
  }
  int sirens() { return played("SirenHead"); }
};

TEST_F(ClownTest, StartsPatrollingTheWayPostsInSceneOrder) {
  frame();
  EnemyScript& c = clown();
  EXPECT_EQ(EnemyScript::Instance.get(), &c);
  ASSERT_EQ(c.waypoints.size(), 3u);
  EXPECT_EQ(c.waypoints[0].get(), &object("way0"));
  EXPECT_EQ(c.waypoints[2].get(), &object("way2"));
  EXPECT_EQ(c.currentState, EnemyStates::Patrolling);
  EXPECT_EQ(last_triggers(), (Strings{"walk"}));
  EXPECT_FLOAT_EQ(agent().speed, 3.1f);
  EXPECT_EQ(agent().destination(), at("way0"));
  EXPECT_EQ(log_.count("Enemy aLIVE"), 1u);
  frames(30);
  EXPECT_EQ(log_.count("Enemy aLIVE"), 31u);
  EXPECT_EQ(last_triggers(), (Strings{"walk"}));  // set again on every frame
  EXPECT_EQ(sirens(), 0);
}

struct Threshold {
  float distance;
  EnemyStates state;
  const char* trigger;
};

class ClownThresholds : public ClownTest, public ::testing::WithParamInterface<Threshold> {};

// 20 or nearer chases, 3 or nearer catches.
TEST_P(ClownThresholds, DecideTheFirstFrame) {
  const Threshold& c = GetParam();
  put("player", {c.distance, 0, 0});
  frame();
  EXPECT_EQ(clown().currentState, c.state);
  EXPECT_EQ(last_triggers(), (Strings{c.trigger}));
  EXPECT_EQ(log_.contains("Catched"), c.state == EnemyStates::Catch);
}

INSTANTIATE_TEST_SUITE_P(Clown, ClownThresholds,
                         ::testing::Values(Threshold{20.01f, EnemyStates::Patrolling, "walk"},
                                           Threshold{20, EnemyStates::Chasing, "run"},
                                           Threshold{3.01f, EnemyStates::Chasing, "run"},
                                           Threshold{3, EnemyStates::Catch, "attack"}));

TEST_F(ClownTest, ChaseSoundsTheSirenOnceAndLeavingTheRadiusReArmsIt) {
  put("player", {15, 0, 0});
  frame();
  EXPECT_FLOAT_EQ(agent().speed, 4.2f);
  frames(20);
  EXPECT_EQ(sirens(), 1);
  EXPECT_FALSE(clown().soundCheck);
  EXPECT_TRUE(clown().ndCheck);

  put("player", {40, 0, 40});
  frame();
  EXPECT_EQ(clown().currentState, EnemyStates::Patrolling);
  EXPECT_TRUE(clown().soundCheck);
  EXPECT_FALSE(clown().ndCheck);
  EXPECT_EQ(clown().currentWaypoint, 0);  // back towards the same post
  EXPECT_EQ(agent().destination(), at("way0"));
  EXPECT_FLOAT_EQ(agent().speed, 3.1f);

  put("player", at("clown") + engine::Vec3{0, 0, -12});
  frames(5);
  EXPECT_EQ(sirens(), 2);
}

TEST_F(ClownTest, ReachingTheLastPostWrapsToTheFirst) {
  clown().currentWaypoint = 2;
  put("clown", at("way2") + engine::Vec3{0.5f, 0, 0});
  frame();
  EXPECT_EQ(log_.count("current WayPoint up"), 1u);
  EXPECT_EQ(clown().currentWaypoint, 0);
  EXPECT_EQ(agent().destination(), at("way0"));
}

// The clown walks the loop over the real nav mesh, post after post.
TEST_F(ClownTest, WalksTheLoop) {
  world().run_for(12);
  EXPECT_GE(log_.count("current WayPoint up"), 3u);
  EXPECT_EQ(clown().currentState, EnemyStates::Patrolling);
}

// The path is re-aimed at the player first 0.3 s after start, then every decisionDelay seconds.
TEST_F(ClownTest, ChaseReAimsAtAFixedInterval) {
  put("player", {0, 0, -10});
  const engine::Vec3 first = at("player");
  world().run_for(0.25);
  EXPECT_EQ(clown().currentState, EnemyStates::Chasing);
  EXPECT_EQ(agent().destination(), at("way0"));  // still the patrol post
  world().run_for(0.1);
  EXPECT_EQ(agent().destination(), first);
  put("player", {2, 0, -14});
  world().run_for(0.9);  // t = 1.25
  EXPECT_EQ(agent().destination(), first);
  world().run_for(0.1);  // t = 1.35
  EXPECT_EQ(agent().destination(), at("player"));
}

TEST_F(ClownTest, CatchHidesThePlayerSlowsTimeAndFailsTheLevelAfterRealSeconds) {
  put("player", {0, 0, -10});
  frames(3);
  ASSERT_EQ(sirens(), 1);
  put("player", at("clown") + engine::Vec3{0, 0, -2.5f});
  frame();
  const double caught = realtime();
  EnemyScript& c = clown();
  EXPECT_TRUE(log_.contains("Catched"));
  EXPECT_EQ(c.currentState, EnemyStates::Catch);
  EXPECT_TRUE(c.PlayerCaptured);
  EXPECT_TRUE(c.UpdateCheck);
  EXPECT_FLOAT_EQ(world().time().time_scale, 0.5f);
  EXPECT_EQ(enemy_test::switched_off(), (Strings{"HUD", "FPSPlayer", "VisibleBody", "WeaponBody"}));
  EXPECT_TRUE(shown("deathcam"));
  EXPECT_EQ(played("JumpScars"), 1);
  EXPECT_TRUE(anim().is_in_state("Attack"));

  frame();
  EXPECT_EQ(c.currentState, EnemyStates::Chasing);
  EXPECT_EQ(sirens(), 2);  // the catch re-armed it
  // The attack plays out: the chase's "run" does not cut it short.
  world().run_for(1);
  EXPECT_TRUE(anim().is_in_state("Attack"));
  EXPECT_FALSE(shown("failed"));

  const double failed = real_time_when_shown("failed", 5);
  ASSERT_GT(failed, 0);
  EXPECT_NEAR(failed - caught, 4.2, 1.0 / 60 + 1e-6);
  EXPECT_EQ(log_.count("Catched"), 1u);
  EXPECT_FLOAT_EQ(world().time().time_scale, 0.5f);  // never restored here
}

// Under the death camera the clown keeps running at the hidden player at chase speed.
TEST_F(ClownTest, AfterTheCatchItKeepsRunningAtTheHiddenPlayer) {
  put("player", {0, 0, -2});
  frame();
  ASSERT_TRUE(clown().PlayerCaptured);
  put("player", {0, 0, -25});  // far beyond the chase radius: captured overrides it
  world().run_for(2);
  EXPECT_EQ(clown().currentState, EnemyStates::Chasing);
  EXPECT_EQ(last_triggers(), (Strings{"run"}));
  EXPECT_FLOAT_EQ(agent().speed, 4.2f);
  EXPECT_EQ(agent().destination(), at("player"));
  // Put back within reach, it does not catch twice.
  put("player", at("clown") + engine::Vec3{1, 0, 0});
  frames(3);
  EXPECT_EQ(log_.count("Catched"), 1u);
}

TEST_F(ClownTest, BodyContactSwapsThePlayerAndFailsAfterScaledSeconds) {
  clown().EnemyAlive = false;  // a frozen clown still fails the level on contact
  put("player", {0, 0, -5});
  frame();
  put("player", {0, 0, -0.86f});  // capsules 0.45 + 0.4 apart: touching
  double touched = -1;
  for (int i = 0; i < 10 && touched < 0; ++i) {
    frame();
    if (log_.contains("pakra gaya")) touched = realtime();
  }
  ASSERT_GT(touched, 0);
  EXPECT_FALSE(shown("fps"));
  EXPECT_TRUE(shown("corpse"));
  EXPECT_EQ(clown().currentState, EnemyStates::Patrolling);
  EXPECT_FALSE(clown().PlayerCaptured);
  const double failed = real_time_when_shown("failed", 3);
  ASSERT_GT(failed, 0);
  EXPECT_NEAR(failed - touched, 2.0, 0.02 + 1.0 / 60);
}

TEST_F(ClownTest, DeactivateAllStopsAtOnceAndCompletesInRealTimeEvenPaused) {
  put("player", {0, 0, -12});
  frames(30);
  ASSERT_EQ(clown().currentState, EnemyStates::Chasing);
  clown().DeactivateAll();
  EXPECT_FALSE(clown().EnemyAlive);
  EXPECT_FLOAT_EQ(agent().speed, 0);
  const double asked = realtime();
  world().set_time_scale(0);
  log_.clear();
  const double complete = real_time_when_shown("complete", 3);
  ASSERT_GT(complete, 0);
  EXPECT_NEAR(complete - asked, 1.5, 1.0 / 60 + 1e-6);
  EXPECT_FALSE(log_.contains("Enemy aLIVE"));
  EXPECT_EQ(clown().currentState, EnemyStates::Chasing);  // keeps its last value
}

TEST_F(ClownTest, ClownDieKeepsChasingAndACatchInItsWindowStillFails) {
  put("player", {0, 0, -12});
  frames(10);
  clown().ClownDie();
  const double asked = realtime();
  world().run_for(1);
  EXPECT_TRUE(clown().EnemyAlive);
  EXPECT_EQ(clown().currentState, EnemyStates::Chasing);
  EXPECT_FALSE(shown("complete"));
  put("player", at("clown") + engine::Vec3{0, 0, -2});
  frame();
  ASSERT_TRUE(log_.contains("Catched"));
  const double caught = realtime();
  // The remaining scaled second now takes two of real time.
  const double complete = real_time_when_shown("complete", 3);
  ASSERT_GT(complete, 0);
  EXPECT_NEAR(complete - asked, 1 + 1.0 / 60 + 2, 0.05);
  const double failed = real_time_when_shown("failed", 4.2);
  ASSERT_GT(failed, 0);
  EXPECT_NEAR(failed - caught, 4.2, 1.0 / 60 + 1e-6);
}

TEST_F(ClownTest, NoWayPostsStandsIdleAndNeverCatches) {
  for (const char* id : {"way0", "way1", "way2"}) object(id).set_tag("Untagged");
  put("player", {0, 0, -1.5f});
  frames(5);
  EXPECT_EQ(log_.count("Player Have no WayPoints"), 5u);
  EXPECT_EQ(log_.count("Enemy aLIVE"), 5u);
  EXPECT_EQ(clown().currentState, EnemyStates::Idle);
  EXPECT_EQ(last_triggers(), (Strings{"idle"}));
  EXPECT_FALSE(log_.contains("Catched"));
  EXPECT_FALSE(clown().PlayerCaptured);
  EXPECT_EQ(sirens(), 0);
}

// Its idle clip's event calls Attack at the end of each lap: a clown without posts lunges where
// it stands, and the lunge plays out although "idle" is set on every frame.
TEST_F(ClownTest, WithoutPostsItLungesWhereItStands) {
  for (const char* id : {"way0", "way1", "way2"}) object(id).set_tag("Untagged");
  world().run_for(2.5);  // one idle lap is 2.4 s
  EXPECT_TRUE(anim().is_in_state("Attack"));
  world().run_for(1);
  EXPECT_TRUE(anim().is_in_state("Attack"));
  world().run_for(1);
  EXPECT_FALSE(anim().is_in_state("Attack"));
  EXPECT_EQ(clown().currentState, EnemyStates::Idle);
}

TEST_F(ClownTest, DeadPlayerDiesAndRunsTheClosingCamera) {
  put("player", {0, 0, -12});
  frames(10);
  anim().clear_trigger_record();
  clown().DeadPlayer();
  EXPECT_FALSE(clown().EnemyAlive);
  EXPECT_FLOAT_EQ(agent().speed, 0);
  frame();
  EXPECT_EQ(played("PlayerDead"), 1);
  EXPECT_EQ(anim().triggers_set().front().name, "dead");
  EXPECT_TRUE(anim().is_in_state("Dead"));
  EXPECT_GT(real_time_when_shown("complete", 10), 0);
  EXPECT_FALSE(shown("failed"));
}

// Killed through its hit points, the clown dies as DeadPlayer has it: the level completes.
TEST_F(ClownTest, KilledByDamageItDiesAndTheLevelCompletes) {
  put("player", {0, 0, -12});
  frames(10);
  kit::HitPoints& hp = component<kit::HitPoints>("clown");
  hp.take_damage(30);
  EXPECT_TRUE(clown().EnemyAlive);
  hp.take_damage(30);
  EXPECT_FALSE(clown().EnemyAlive);
  frame();
  EXPECT_TRUE(anim().is_in_state("Dead"));
  EXPECT_EQ(played("PlayerDead"), 1);
  EXPECT_GT(real_time_when_shown("complete", 10), 0);
}

// The clips pose the model's own parts: the legs swing while it walks.
TEST_F(ClownTest, TheWalkSwingsTheLegsInTurn) {
  engine::Transform& left = *object("clown").transform().find("ClownModel/Hips/LeftLeg");
  engine::Transform& right = *object("clown").transform().find("ClownModel/Hips/RightLeg");
  float most = 0;
  for (int i = 0; i < 40; ++i) {
    frame();
    const float l = left.local_euler_angles().x, r = right.local_euler_angles().x;
    auto signed_deg = [](float a) { return a > 180 ? a - 360 : a; };
    most = std::max(most, std::abs(signed_deg(l)));
    EXPECT_NEAR(signed_deg(l), -signed_deg(r), 0.5f);
  }
  EXPECT_TRUE(anim().is_in_state("Walk"));
  EXPECT_GT(most, 15);
}

// At the catch the death camera takes over the view and closes in on the clown's face.
TEST_F(ClownTest, TheDeathCameraClosesInOnTheClownsFace) {
  put("player", {0, 0, -10});
  frame();
  put("player", at("clown") + engine::Vec3{0, 0, -2.5f});
  frame();
  ASSERT_TRUE(clown().PlayerCaptured);
  EXPECT_EQ(world().system<engine::RenderSystem>().view_camera(),
            &component<engine::Camera>("deathcam"));
  world().run_for(3.4);  // 1.7 s of scaled time: the path's last stop is at 1.6
  engine::Transform& cam = object("deathcam").transform();
  EXPECT_NEAR(engine::distance(cam.local_position(), {0.05f, 1.9f, 1.75f}), 0, 0.01f);
  const engine::Vec3 face =
      object("clown").transform().find("ClownModel/Torso/Head/Skull")->position();
  const engine::Vec3 towards = (face - cam.position()).normalized();
  EXPECT_GT(engine::dot(cam.forward(), towards), 0.98f);
  EXPECT_LT(engine::distance(face, cam.position()), 1.6f);
}

TEST_F(ClownTest, AttackSetsTheTrigger) {
  frame();
  clown().Attack();
  EXPECT_TRUE(anim().is_trigger_set("attack"));
}

}  // namespace
}  // namespace game
