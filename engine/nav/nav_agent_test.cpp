#include <gtest/gtest.h>

#include "engine/nav/nav_system.h"
#include "engine/nav/register_types.h"
#include "engine/physics/physics_system.h"

namespace engine {
namespace {

// A 20 m x 20 m floor (top at y = 0) with a wall across the middle that leaves a way round at
// its north end, a sealed hut in the south-east corner, and one nav mesh surface.
class NavAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    box("wall", {0, 1, -2}, {0.4f, 2, 14});  // z from -9 to 5: open north of z = 5
    box("hut_n", {6, 1, -4}, {4.4f, 2, 0.2f});
    box("hut_s", {6, 1, -8}, {4.4f, 2, 0.2f});
    box("hut_w", {4, 1, -6}, {0.2f, 2, 4.2f});
    box("hut_e", {8, 1, -6}, {0.2f, 2, 4.2f});
    GameObject& t = box("zone", {-3, 1, 3}, {2, 2, 2});  // triggers do not block
    t.get_component<BoxCollider>()->is_trigger = true;
    surface_ = &world_.create_object("nav").add_component<NavMeshSurface>();
    surface_->agent_radius = 0.4f;
    surface_->cell_size = 0.1f;
  }

  GameObject& box(const std::string& name, Vec3 at, Vec3 size) {
    GameObject& go = world_.create_object(name);
    go.transform().set_position(at);
    go.add_component<BoxCollider>().size = size;
    return go;
  }

  NavMeshAgent& agent(const std::string& name, Vec3 at) {
    GameObject& go = world_.create_object(name);
    go.transform().set_position(at);
    // Its own body is no obstacle to the bake.
    go.add_component<CapsuleCollider>().radius = 0.4f;
    auto& a = go.add_component<NavMeshAgent>();
    a.radius = 0.4f;
    return a;
  }

  // Runs frames until `done` or `seconds` of game time, calling `each` after every frame.
  template <class Done, class Each>
  void run(float seconds, Done done, Each each) {
    int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames && !done(); ++i) {
      world_.frame();
      each();
    }
  }

  World world_{std::make_unique<FixedStepClock>(1.0 / 60)};
  NavMeshSurface* surface_ = nullptr;
};

// The first frame starts the bake beside itself and does not wait for it; the agent that asks
// for the mesh first waits for the rest, and gets the same path as after a bake in place. (An
// agent already walking in that first frame asks for the mesh in it.)
TEST_F(NavAgentTest, TheFirstBakeRunsBesideTheFramesUntilSomethingNeedsIt) {
  world_.frame();
  EXPECT_TRUE(surface_->is_bake_running());
  // An enemy activated later, as levels do once their opening is over.
  NavMeshAgent& a = agent("walker", {-5, 0, -3});
  ASSERT_TRUE(a.set_destination({5, 0, -1}));
  EXPECT_FALSE(surface_->is_bake_running());
  EXPECT_TRUE(surface_->is_baked());
  const std::vector<Vec3> corners = a.path_corners();
  surface_->bake();
  a.reset_path();
  ASSERT_TRUE(a.set_destination({5, 0, -1}));
  EXPECT_EQ(a.path_corners(), corners);
}

TEST_F(NavAgentTest, WalksAroundTheWallAndStopsWithinItsStoppingDistance) {
  NavMeshAgent& a = agent("walker", {-5, 0, -3});
  a.stopping_distance = 0.5f;
  world_.frame();  // the surface bakes at the start of the frame
  ASSERT_TRUE(surface_->is_baked());
  Vec3 target{5, 0, -1};
  ASSERT_TRUE(a.set_destination(target));
  EXPECT_TRUE(a.has_path());
  EXPECT_EQ(a.path_status(), nav::PathStatus::Complete);
  EXPECT_GT(a.remaining_distance(), 14.0f);  // round the wall's end, not through it
  float max_speed = 0;
  run(
      20, [&] { return a.velocity().length() == 0 && a.remaining_distance() <= 0.5f + 1e-3f; },
      [&] {
        Vec3 p = a.transform().position();
        // Never inside the wall or its agent-radius margin.
        EXPECT_FALSE(std::fabs(p.x) < 0.2f + 0.35f && p.z < 5.3f) << p.x << "," << p.z;
        max_speed = std::max(max_speed, a.velocity().length());
      });
  Vec3 p = a.transform().position();
  EXPECT_LE(distance(p, target), 0.5f + 0.02f);
  EXPECT_GT(distance(p, target), 0.4f);  // it stops at the distance, not on the point
  EXPECT_NEAR(p.y, 0, 1e-3f);
  EXPECT_NEAR(max_speed, a.speed, 0.05f);
  EXPECT_EQ(a.velocity().length(), 0);
}

TEST_F(NavAgentTest, StandsStillWhileTimeScaleIsZero) {
  NavMeshAgent& a = agent("walker", {-5, 0, -3});
  world_.frame();
  ASSERT_TRUE(a.set_destination({-5, 0, 6}));
  for (int i = 0; i < 10; ++i) world_.frame();
  Vec3 before = a.transform().position();
  world_.set_time_scale(0);
  for (int i = 0; i < 30; ++i) world_.frame();
  EXPECT_EQ(a.transform().position(), before);
  world_.set_time_scale(0.5f);
  world_.frame();
  float moved = distance(a.transform().position(), before);
  EXPECT_GT(moved, 0);
  EXPECT_LE(moved, a.speed * 0.5f / 60 + 1e-4f);
}

TEST_F(NavAgentTest, UnreachableDestinationEndsAtTheNearestReachablePlace) {
  NavMeshAgent& a = agent("walker", {2, 0, 0});
  world_.frame();
  ASSERT_TRUE(a.set_destination({6, 0, -6}));  // inside the sealed hut
  EXPECT_EQ(a.path_status(), nav::PathStatus::Partial);
  run(
      20, [&] { return a.remaining_distance() == 0 && a.velocity().length() == 0; }, [] {});
  Vec3 p = a.transform().position();
  // Outside the hut's north wall (z = -4 + 0.1), straight up from the target, a radius away.
  EXPECT_NEAR(p.x, 6, 0.05f);
  EXPECT_NEAR(p.z, -4 + 0.1f + 0.4f, 0.08f);
}

TEST_F(NavAgentTest, AgentsKeepApart) {
  NavMeshAgent& a = agent("a", {-6, 0, 6});
  NavMeshAgent& b = agent("b", {-6, 0, 8});
  world_.frame();
  ASSERT_TRUE(a.set_destination({-3, 0, 7}));
  ASSERT_TRUE(b.set_destination({-3, 0, 7}));
  run(
      8, [] { return false; }, [] {});
  Vec3 pa = a.transform().position(), pb = b.transform().position();
  EXPECT_GE(std::hypot(pa.x - pb.x, pa.z - pb.z), 0.8f - 0.05f);
  EXPECT_LT(distance(pa, Vec3{-3, 0, 7}), 1.2f);
  EXPECT_LT(distance(pb, Vec3{-3, 0, 7}), 1.2f);
}

TEST_F(NavAgentTest, TurnsAtItsAngularSpeedAndFollowsTheBaseOffset) {
  NavMeshAgent& a = agent("walker", {-5, 1, 8});
  a.base_offset = 1;
  a.angular_speed = 90;
  world_.frame();
  EXPECT_NEAR(a.transform().position().y, 1, 1e-4f);
  // Facing +Z, sent towards -Z: half a turn at 90 degrees a second takes two seconds.
  ASSERT_TRUE(a.set_destination({-5, 0, -8}));  // 16 m: still walking after three seconds
  world_.frame();
  float turned = angle(Quat::identity(), a.transform().rotation());
  EXPECT_NEAR(turned, 90.0f / 60, 0.1f);
  run(
      3, [] { return false; }, [] {});
  EXPECT_NEAR(angle(Quat::look_rotation({0, 0, -1}), a.transform().rotation()), 0, 0.5f);
  EXPECT_NEAR(a.transform().position().y, 1, 1e-4f);
}

TEST_F(NavAgentTest, StoppedAndResetAgents) {
  NavMeshAgent& a = agent("walker", {-5, 0, -3});
  world_.frame();
  ASSERT_TRUE(a.set_destination({-5, 0, 4}));
  a.is_stopped = true;
  for (int i = 0; i < 30; ++i) world_.frame();
  EXPECT_NEAR(a.transform().position().z, -3, 1e-4f);
  EXPECT_TRUE(a.has_path());
  a.is_stopped = false;
  for (int i = 0; i < 30; ++i) world_.frame();
  EXPECT_GT(a.transform().position().z, -2.5f);
  a.reset_path();
  EXPECT_FALSE(a.has_path());
  EXPECT_EQ(a.remaining_distance(), 0);
  EXPECT_TRUE(a.warp({7, 0, 7}));
  EXPECT_NEAR(a.transform().position().x, 7, 1e-3f);
  EXPECT_FALSE(a.warp({100, 0, 100}));
}

TEST(NavTypes, Registered) {
  TypeRegistry registry;
  nav::register_types(registry);
  const TypeInfo* agent = registry.find("NavMeshAgent");
  ASSERT_TRUE(agent);
  for (const char* f : {"speed", "angular_speed", "acceleration", "stopping_distance", "radius"}) {
    EXPECT_TRUE(agent->find_field(f)) << f;
  }
  const TypeInfo* surface = registry.find("NavMeshSurface");
  ASSERT_TRUE(surface);
  EXPECT_TRUE(surface->find_field("agent_radius"));
  EXPECT_TRUE(surface->find_method("bake"));
}

}  // namespace
}  // namespace engine
