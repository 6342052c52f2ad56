// A gameplay frame at steady state allocates nothing: a walled floor baked into a nav mesh,
// three agents chasing a player who walks a loop with a character controller through trigger
// zones, and a probe casting a ray from the player's eyes every frame. Every operator new in
// the program is counted while the frames run.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/nav/nav_system.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_system.h"
#include "tests/support/counting_new.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void creak_test::on_allocation() noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
}

namespace engine {
namespace {

int g_stays = 0;

class Zone : public Behaviour {
 public:
  void on_trigger_enter(Collider&) override { ++entered; }
  void on_trigger_stay(Collider&) override { ++g_stays; }
  void on_trigger_exit(Collider&) override { ++left; }
  int entered = 0, left = 0;
};

// Walks its controller round a circle of 4 m about the middle of the floor.
class Walker : public Behaviour {
 public:
  CharacterController* controller = nullptr;
  float angle = 0;
  void update() override {
    float dt = game_object().world().time().delta_time;
    angle += 0.8f * dt;
    Vec3 target{4 * std::cos(angle), 0, 4 * std::sin(angle)};
    Vec3 here = transform().position();
    Vec3 step{target.x - here.x, -0.1f, target.z - here.z};
    controller->move(step);
  }
};

// Sends its agent after the player every frame and casts the probe's ray.
class Chaser : public Behaviour {
 public:
  NavMeshAgent* agent = nullptr;
  Transform* player = nullptr;
  void update() override {
    agent->set_destination(player->position());
    hits +=
        physics::raycast(player->position() + Vec3{0, 0.6f, 0}, player->forward(), 3).has_value();
  }
  int hits = 0;
};

class SteadyFrameTest : public ::testing::Test {
 protected:
  GameObject& box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
    GameObject& go = world_.create_object(name);
    go.transform().set_position(at);
    auto& c = go.add_component<BoxCollider>();
    c.size = size;
    c.is_trigger = trigger;
    return go;
  }

  World world_{std::make_unique<FixedStepClock>(1.0 / 60)};
};

TEST_F(SteadyFrameTest, AGameplayFrameWithMovingAgentsAllocatesNothing) {
  box("floor", {0, -0.5f, 0}, {24, 1, 24});
  for (int i = 0; i < 4; ++i) {
    float s = i < 2 ? 1.0f : -1.0f;
    box("wall", i % 2 ? Vec3{s * 12, 1, 0} : Vec3{0, 1, s * 12},
        i % 2 ? Vec3{0.4f, 2, 24} : Vec3{24, 2, 0.4f});
  }
  for (int i = 0; i < 6; ++i) box("pillar", {-9.0f + 3.6f * i, 1, -8}, {0.6f, 2, 0.6f});
  std::vector<Zone*> zones;
  for (int i = 0; i < 12; ++i) {
    float a = static_cast<float>(i) * 0.5236f;
    zones.push_back(
        &box("zone", {4 * std::cos(a), 1, 4 * std::sin(a)}, {1, 2, 1}, true).add_component<Zone>());
  }
  auto& surface = world_.create_object("nav").add_component<NavMeshSurface>();
  surface.agent_radius = 0.4f;

  GameObject& player = world_.create_object("player");
  player.transform().set_position({4, 1.05f, 0});
  auto& walker = player.add_component<Walker>();
  walker.controller = &player.add_component<CharacterController>();
  walker.controller->radius = 0.4f;
  walker.controller->height = 2;
  player.add_component<Rigidbody>();

  std::vector<NavMeshAgent*> agents;
  std::vector<Chaser*> chasers;
  for (int i = 0; i < 3; ++i) {
    GameObject& go = world_.create_object("enemy");
    go.transform().set_position({-8.0f + 8.0f * i, 0, 8});
    go.add_component<CapsuleCollider>().radius = 0.4f;
    auto& agent = go.add_component<NavMeshAgent>();
    agent.radius = 0.4f;
    agent.speed = 2.0f;
    auto& chaser = go.add_component<Chaser>();
    chaser.agent = &agent;
    chaser.player = &player.transform();
    agents.push_back(&agent);
    chasers.push_back(&chaser);
  }

  // Warm up: the bake, the first paths and every list grown to its working size.
  world_.run_frames(240);
  ASSERT_TRUE(surface.is_baked());
  std::vector<Vec3> before;
  for (NavMeshAgent* a : agents) before.push_back(a->transform().position());
  int stays_before = g_stays;

  g_allocations = 0;
  g_counting = true;
  world_.run_frames(60);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0) << "allocations in one second of frames";

  // The second was a real one: agents walked, the player went through zones, rays were cast.
  for (std::size_t i = 0; i < agents.size(); ++i) {
    EXPECT_GT(distance(agents[i]->transform().position(), before[i]), 0.5f) << i;
  }
  EXPECT_GT(g_stays, stays_before);
  int crossings = 0;
  for (Zone* z : zones) crossings += z->entered + z->left;
  EXPECT_GT(crossings, 4);
}

}  // namespace
}  // namespace engine
