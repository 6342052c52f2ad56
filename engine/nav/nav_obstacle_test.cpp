#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/physics_system.h"

namespace engine {
namespace {

// Two rooms side by side on a 12 m x 6 m floor, parted by a wall along x = 0 with a 1.6 m
// doorway at z in [-0.8, 0.8]. The door leaf hangs on a hinge at the doorway's south post: at
// rotation 0 it shuts the doorway, at 90 degrees it lies along the wall on the west side.
class NavObstacleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box("floor", {0, -0.5f, 0}, {12, 1, 6});
    box("wall_n", {0, 1, 1.9f}, {0.2f, 2, 2.2f});   // z from 0.8 to 3
    box("wall_s", {0, 1, -1.9f}, {0.2f, 2, 2.2f});  // z from -3 to -0.8
    hinge_ = &world_.create_object("hinge");
    hinge_->transform().set_position({0, 0, -0.8f});
    leaf_ = &world_.create_object("leaf", &hinge_->transform());
    leaf_->transform().set_local_position({0, 1, 0.8f});
    // The leaf moves, so its collider is no part of the static floor plan.
    leaf_->add_component<BoxCollider>().size = {0.05f, 2, 1.6f};
    leaf_->add_component<Rigidbody>();
    obstacle_ = &leaf_->add_component<NavMeshObstacle>();
    obstacle_->size = {0.05f, 2, 1.6f};
    obstacle_->time_to_stationary = 0.25f;
    surface_ = &world_.create_object("nav").add_component<NavMeshSurface>();
    surface_->agent_radius = 0.3f;
    surface_->cell_size = 0.1f;
  }

  GameObject& box(const std::string& name, Vec3 at, Vec3 size) {
    GameObject& go = world_.create_object(name);
    go.transform().set_position(at);
    go.add_component<BoxCollider>().size = size;
    return go;
  }

  NavMeshAgent& agent(Vec3 at) {
    GameObject& go = world_.create_object("walker");
    go.transform().set_position(at);
    auto& a = go.add_component<NavMeshAgent>();
    a.radius = 0.3f;
    return a;
  }

  // Status of a fresh path from the west room to the east room on the surface's mesh now.
  nav::PathStatus west_to_east() {
    nav::PathQuery query(*surface_->nav_mesh());
    std::vector<Vec3> corners;
    return query.find_path({-4, 0, 0}, {4, 0, 0}, corners);
  }

  void open_leaf() { hinge_->transform().set_local_euler_angles({0, -90, 0}); }
  void close_leaf() { hinge_->transform().set_local_euler_angles({0, 0, 0}); }
  void run(double seconds) { world_.run_frames(static_cast<int>(seconds * 60 + 0.5)); }

  World world_{std::make_unique<FixedStepClock>(1.0 / 60)};
  GameObject* hinge_ = nullptr;
  GameObject* leaf_ = nullptr;
  NavMeshObstacle* obstacle_ = nullptr;
  NavMeshSurface* surface_ = nullptr;
};

TEST_F(NavObstacleTest, AShutLeafCutsTheRoomsApartAndDisablingItJoinsThemNextFrame) {
  world_.frame();
  ASSERT_TRUE(surface_->is_baked());
  EXPECT_TRUE(obstacle_->is_baked_in());
  EXPECT_EQ(west_to_east(), nav::PathStatus::Partial);

  obstacle_->set_enabled(false);
  auto before = surface_->nav_mesh();
  // Baked again beside the frames from the start of the next one, and taken in a fixed time
  // after that: until then agents keep the mesh they have.
  world_.frame();
  run(NavObstacleSystem::kTakeInSeconds - 0.05);
  EXPECT_EQ(surface_->nav_mesh(), before);
  EXPECT_EQ(west_to_east(), nav::PathStatus::Partial);
  run(0.05);
  EXPECT_NE(surface_->nav_mesh(), before);
  EXPECT_EQ(west_to_east(), nav::PathStatus::Complete);

  // A disabled obstacle is no obstacle wherever it stands.
  run(1);
  EXPECT_EQ(west_to_east(), nav::PathStatus::Complete);
}

TEST_F(NavObstacleTest, AnEnabledOrMovedObstacleIsBakedWhereItComesToRest) {
  obstacle_->set_enabled(false);
  open_leaf();
  world_.frame();
  run(0.3f);
  ASSERT_EQ(west_to_east(), nav::PathStatus::Complete);

  // Enabled while it lies open along the wall: baked there, the doorway stays free.
  obstacle_->set_enabled(true);
  run(0.1f);
  EXPECT_FALSE(obstacle_->is_baked_in());
  run(0.3f);
  EXPECT_TRUE(obstacle_->is_baked_in());
  run(0.3f);
  EXPECT_EQ(west_to_east(), nav::PathStatus::Complete);

  // Swung shut over several frames: nothing is baked while it moves, then once it rests.
  auto before = surface_->nav_mesh();
  for (int i = 1; i <= 10; ++i) {
    hinge_->transform().set_local_euler_angles({0, -90.0f + 9.0f * static_cast<float>(i), 0});
    world_.frame();
  }
  EXPECT_EQ(surface_->nav_mesh(), before);
  run(0.7f);
  EXPECT_NE(surface_->nav_mesh(), before);
  EXPECT_TRUE(obstacle_->is_baked_in());
  EXPECT_EQ(west_to_east(), nav::PathStatus::Partial);

  // Standing on, it is not baked again.
  auto settled = surface_->nav_mesh();
  run(1);
  EXPECT_EQ(surface_->nav_mesh(), settled);
}

TEST_F(NavObstacleTest, AnAgentHeadingThroughTheDoorwayIsHeldBackOnceTheLeafShuts) {
  obstacle_->set_enabled(false);
  open_leaf();
  NavMeshAgent& a = agent({-5, 0, 0});
  a.speed = 2;
  world_.frame();
  ASSERT_TRUE(a.set_destination({5, 0, 0}));
  ASSERT_EQ(a.path_status(), nav::PathStatus::Complete);
  run(0.5f);
  close_leaf();
  obstacle_->set_enabled(true);
  run(8);
  EXPECT_LT(a.transform().position().x, 0.0f);
  EXPECT_EQ(a.path_status(), nav::PathStatus::Partial);

  // Opened again, it goes through.
  obstacle_->set_enabled(false);
  open_leaf();
  run(8);
  EXPECT_GT(a.transform().position().x, 4.5f);
}

TEST_F(NavObstacleTest, ObstaclesCountOnlyForSurfacesOfTheirOwnPart) {
  // A surface that collects its children leaves out an obstacle that is not one of them.
  surface_->collect_children = true;
  GameObject& level = world_.create_object("level");
  surface_->game_object().transform().set_parent(&level.transform());
  for (const char* name : {"floor", "wall_n", "wall_s"})
    world_.find(name)->transform().set_parent(&surface_->game_object().transform());
  world_.frame();
  EXPECT_EQ(west_to_east(), nav::PathStatus::Complete);
  EXPECT_FALSE(obstacle_->is_baked_in());

  hinge_->transform().set_parent(&surface_->game_object().transform());
  surface_->bake();
  EXPECT_TRUE(obstacle_->is_baked_in());
  EXPECT_EQ(west_to_east(), nav::PathStatus::Partial);
}

TEST_F(NavObstacleTest, TheCollidersOfAnObstacleAreLeftToIt) {
  // A leaf without a body: its solid collider would wall the doorway in for good.
  world_.destroy_immediate(*hinge_);
  GameObject& leaf = world_.create_object("still leaf");
  leaf.transform().set_position({0, 1, 0});
  leaf.add_component<BoxCollider>().size = {0.05f, 2, 1.6f};
  auto& obstacle = leaf.add_component<NavMeshObstacle>();
  obstacle.size = {0.05f, 2, 1.6f};
  world_.frame();
  EXPECT_EQ(west_to_east(), nav::PathStatus::Partial);
  obstacle.set_enabled(false);
  run(0.3f);
  EXPECT_EQ(west_to_east(), nav::PathStatus::Complete);
}

}  // namespace
}  // namespace engine
