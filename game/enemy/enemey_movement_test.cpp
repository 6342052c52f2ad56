/*
 * Drives the patroller through the Patrol scene: a test moves objects by id, runs frames, then
 * reads back triggers, agent state and the waypoint index. The order of the recorded triggers
 * shows which steps of update ran, since the closing step hides the patrol step's speed and
 * destination. The static instance is cleared around each test so that the newly loaded patroller
 * can register.
 */
#include "game/enemy/enemey_movement.h"

#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_agent.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/enemy/enemy_test_support.h"

namespace game {
namespace {

using Strings = std::vector<std::string>;

class PatrollerTest : public enemy_test::EnemyWorld {
 protected:
  void SetUp() override {
    EnemyWorld::SetUp();
    // Cleared before the load, because start registers only into an empty slot.
    EnemeyMovement::instance = nullptr;
    load("Patrol");
  }
  void TearDown() override {
    EnemeyMovement::instance = nullptr;
    // The footsteps test adds a SoundManager; the reset keeps it from carrying over into the next
    // test.
    Singleton<SoundManager>::reset_for_tests();
    EnemyWorld::TearDown();
  }
  EnemeyMovement& patroller() { return component<EnemeyMovement>("patroller"); }
  engine::NavMeshAgent& agent() { return component<engine::NavMeshAgent>("patroller"); }
  engine::Animator& anim() { return component<engine::Animator>("patroller"); }
  void put(const char* id, engine::Vec3 at) { object(id).transform().set_position(at); }
  Strings last_triggers() { return triggers_of_last_frame(anim(), frame_count()); }
};

TEST_F(PatrollerTest, FetchesItsPartsAndRegistersTheFirstOne) {
  // One frame is enough to run start, which fills the references checked below.
  frame();
  EnemeyMovement& p = patroller();
  EXPECT_EQ(EnemeyMovement::instance.get(), &p);
  EXPECT_EQ(p.agent.get(), &agent());
  EXPECT_EQ(p.anim.get(), &anim());
  EXPECT_EQ(p.audio.get(), object("patroller").get_component<engine::AudioSource>());
}

// The patrol step adds "Walk", the turn and the waypoint advance; the target step always ends
// the frame with the target as destination, run speed and "Run".
TEST_F(PatrollerTest, FarTargetPatrolsThenTheTargetStepWins) {
  put("player", {20, 0, 0});
  frame();
  EXPECT_EQ(last_triggers(), (Strings{"Walk", "Run"}));
  EXPECT_EQ(patroller().currentWaypoint, 1);  // it stood on the first post
  EXPECT_FLOAT_EQ(agent().speed, 3);
  EXPECT_EQ(agent().destination(), (engine::Vec3{20, 0, 0}));
  EXPECT_FALSE(patroller().PlayerCapture);
}

TEST_F(PatrollerTest, TargetAtExactlyTheLookRadiusIsChasedWithoutAPatrolStep) {
  put("player", {10, 0, 0});
  frame();
  // The first "Run" comes from the chase step and the second from the closing step. Distance 10 is
  // not greater than the radius of 10, so there is no "Walk".
  EXPECT_EQ(last_triggers(), (Strings{"Run", "Run"}));
  EXPECT_EQ(patroller().currentWaypoint, 0);
  EXPECT_EQ(agent().destination(), (engine::Vec3{10, 0, 0}));
}

TEST_F(PatrollerTest, LastWaypointWrapsToTheFirst) {
  // Starts at the last post, so the advance gives 3, the size of the list, and wraps to 0. This
  // relies on the scene's player standing beyond the look radius, since only the patrol step moves
  // the index.
  patroller().currentWaypoint = 2;
  put("patroller", {6, 0, 6});
  frame();
  EXPECT_EQ(patroller().currentWaypoint, 0);
  // Just short of a post (0.99 away) counts as reached; a whole unit does not.
  put("patroller", {0, 0, 0});
  put("wp0", {0.99f, 0, 0});
  patroller().currentWaypoint = 0;
  frame();
  EXPECT_EQ(patroller().currentWaypoint, 1);
}

TEST_F(PatrollerTest, CaptureWithinThreeUnitsEndsThePatrolForGood) {
  // Exactly 3 units away counts, as the capture comparison includes its limit.
  put("player", {3, 0, 0});
  frame();
  EXPECT_TRUE(patroller().PlayerCapture);
  // About 35 units away, far outside the look radius, so without the capture flag this frame would
  // patrol. Putting the patroller back on the first post means a patrol step would also advance
  // the index, which makes the unchanged 0 a real check.
  put("player", {25, 0, 25});
  patroller().currentWaypoint = 0;
  put("patroller", {0, 0, 0});
  frame();
  EXPECT_EQ(last_triggers(), (Strings{"Run"}));  // no patrol step: no "Walk", no advance
  EXPECT_EQ(patroller().currentWaypoint, 0);
  EXPECT_EQ(agent().destination(), (engine::Vec3{25, 0, 25}));
}

TEST_F(PatrollerTest, EmptyWaypointListStandsStillAndSaysSoEveryFrame) {
  patroller().waypoints.clear();
  // One unit is well within capture distance, yet the empty route returns before distances are
  // measured, so no capture follows.
  put("player", {1, 0, 0});
  frames(5);
  EXPECT_EQ(log_.count("WaYpoint Zero"), 5u);
  EXPECT_TRUE(anim().triggers_set().empty());
  EXPECT_FALSE(agent().has_path());
  EXPECT_FALSE(patroller().PlayerCapture);
  EXPECT_EQ(object("patroller").transform().position(), (engine::Vec3{0, 0, 0}));
}

TEST_F(PatrollerTest, NoTargetIdlesAtSpeedZeroEveryFrame) {
  // The route is still filled here, so update gets past the waypoint check and stops at the
  // missing target.
  patroller().target = nullptr;
  frames(3);
  EXPECT_EQ(log_.count("Tarfet Null"), 3u);
  EXPECT_EQ(last_triggers(), (Strings{"Idle"}));
  EXPECT_FLOAT_EQ(agent().speed, 0);
  EXPECT_FALSE(log_.contains("WaYpoint Zero"));
}

TEST_F(PatrollerTest, ClearedAliveWithoutDeadDoesNothing) {
  // With isDead still false, update returns before it touches the animator, the agent or the
  // sound.
  patroller().isalive = false;
  frames(3);
  EXPECT_TRUE(anim().triggers_set().empty());
  EXPECT_FLOAT_EQ(agent().speed, 2);  // as the scene set it
  EXPECT_EQ(played("PlayerDead"), 0);
  EXPECT_FALSE(log_.contains("WaYpoint Zero"));
}

TEST_F(PatrollerTest, TheDeathRunsOnce) {
  // Eight units lies inside the look radius of 10 and outside the capture distance of 3, so the
  // patroller is running when death is asked for.
  put("player", {8, 0, 0});
  frames(10);  // chasing at run speed
  patroller().set_isalive(false);
  patroller().set_isDead(true);
  // Drops the triggers of the chase, so the total checked at the end counts the death alone.
  anim().clear_trigger_record();
  frame();
  EXPECT_EQ(last_triggers(), (Strings{"Die"}));
  EXPECT_EQ(played("PlayerDead"), 1);
  EXPECT_FLOAT_EQ(agent().speed, 0);
  EXPECT_FALSE(patroller().isDead);
  // Further frames add nothing, because the first one consumed isDead.
  frames(30);
  EXPECT_EQ(anim().triggers_set().size(), 1u);
  EXPECT_EQ(played("PlayerDead"), 1);
  EXPECT_TRUE(anim().is_in_state("Die"));
}

TEST_F(PatrollerTest, TurningStepSlerpsAFractionOfFrameTimeTimesFive) {
  frame();
  engine::Transform& self = object("patroller").transform();
  const engine::Quat before{};
  self.set_rotation(before);
  put("player", {-5, 3, 0});  // straight left and above: the turn stays level
  // Called by hand with no frame in between, so the method and the expected value below use the
  // same delta_time.
  patroller().FaceTarget();
  const float t = engine::time().delta_time * EnemeyMovement::kTurnRate;
  const engine::Quat goal = engine::Quat::look_rotation({-1, 0, 0});
  const engine::Quat expected = engine::slerp(before, goal, t);
  // Two unit quaternions with a dot product of 1 describe the same rotation.
  EXPECT_NEAR(engine::dot(self.rotation(), expected), 1.0f, 1e-5f);
  EXPECT_NEAR(self.forward().y, 0.0f, 1e-5f);
}

// In the end the patroller closes in on its target from anywhere, over the real nav mesh.
TEST_F(PatrollerTest, ClosesInOnItsTarget) {
  put("player", {12, 0, 4});
  // The target is about 12.6 units off, so some 9.6 must be covered to come within 3. At speed 3
  // that takes a little over 3 seconds, and the rest leaves room for acceleration and the path's
  // bends.
  world().run_for(8);
  EXPECT_TRUE(patroller().PlayerCapture);
  EXPECT_LE(engine::distance(object("patroller").transform().position(), engine::Vec3{12, 0, 4}),
            3.0f);
}

// The walk and run clips' events step on the patroller's own positional source, where it stands.
TEST_F(PatrollerTest, FootstepsSoundFromThePatrollerUnlessEffectsAreOff) {
  put("player", {12, 0, 4});
  int steps = 0;
  bool positioned = true;
  // Positions are compared frame by frame while the voices play, because the patroller keeps
  // moving and a check after the loop would use the wrong place.
  for (int i = 0; i < 90; ++i) {
    frame();
    for (const auto& v : audio().voices())
      if (v.clip == "PatrollerFootstep")
        positioned &=
            engine::distance(v.position, object("patroller").transform().position()) < 0.5f;
  }
  steps = played("PatrollerFootstep");
  EXPECT_GE(steps, 4);  // a run lap of 0.6 s has two
  EXPECT_LE(steps, 6);
  EXPECT_TRUE(positioned);
  for (const auto& e : audio().events()) {
    if (e.clip == "PatrollerFootstep") {
      EXPECT_EQ(e.source, "Patroller");
    }
  }

  // The manager is added after the steps were counted. Switching effects off must freeze that
  // total, and switching them on must make it grow again.
  SoundManager& sounds = world().create_object("Sounds").add_component<SoundManager>();
  sounds.EffectsEnabled(false);
  world().run_for(1.5);
  EXPECT_EQ(played("PatrollerFootstep"), steps);
  sounds.EffectsEnabled(true);
  world().run_for(1.5);
  EXPECT_GT(played("PatrollerFootstep"), steps);
}

}  // namespace
}  // namespace game
