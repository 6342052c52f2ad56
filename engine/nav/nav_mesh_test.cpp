#include "engine/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/nav/path_query.h"

namespace engine::nav {
namespace {

using physics::Box;
using physics::Shape;

Box slab(Vec3 lo, Vec3 hi) {
  return Box::from_rotation((lo + hi) * 0.5f, Quat::identity(), (hi - lo) * 0.5f);
}

// A 10 m x 10 m floor with its top at y = 0, plus whatever a test stands on it.
class NavMeshTest : public ::testing::Test {
 protected:
  std::vector<Shape> shapes_{slab({-5, -1, -5}, {5, 0, 5})};
  BuildSettings settings_;  // radius 0.5, height 2, climb 0.4, slope 45, cells of 1/6 m

  NavMesh bake() { return NavMesh::build(shapes_, settings_); }
  int component_at(const NavMesh& m, Vec3 p) {
    auto at = m.locate(p, 0.5f, 0.5f);
    return at ? m.poly(at->poly).component : -1;
  }
};

TEST_F(NavMeshTest, OpenFloorIsOneRectangleKeptOffTheEdges) {
  NavMesh m = bake();
  ASSERT_EQ(m.poly_count(), 1);
  EXPECT_NEAR(m.poly_min(0).x, -4.5f, 1e-3f);
  EXPECT_NEAR(m.poly_max(0).z, 4.5f, 1e-3f);
  struct Case {
    Vec3 p;
    bool walkable;
  };
  const Case cases[] = {{{0, 0, 0}, true},      {{4.4f, 0, 0}, true}, {{4.6f, 0, 0}, false},
                        {{0, 0, -4.6f}, false}, {{0, 0.3f, 0}, true}, {{0, 1.0f, 0}, false},
                        {{0, -0.3f, 0}, true},  {{20, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_EQ(m.is_walkable(c.p), c.walkable);
  }
}

TEST_F(NavMeshTest, ObstaclesAreCutOutWithTheAgentRadius) {
  shapes_.push_back(slab({-0.5f, 0, -0.5f}, {0.5f, 3, 0.5f}));  // pillar
  // A wall thinner than a cell, off the cell grid, yawed 30 degrees.
  shapes_.push_back(
      Box::from_rotation({2.5f, 1, 2.5f}, Quat::angle_axis(30, Vec3::up()), {0.02f, 1, 1.2f}));
  NavMesh m = bake();
  EXPECT_FALSE(m.is_walkable({0, 0, 0}));
  EXPECT_FALSE(m.is_walkable({0.9f, 0, 0}));
  EXPECT_TRUE(m.is_walkable({1.1f, 0, 0}));
  EXPECT_FALSE(m.is_walkable({2.5f, 0, 2.5f}));
  // 0.35 m off the wall's face, across its thin side.
  Vec3 across = Quat::angle_axis(30, Vec3::up()) * Vec3{0.37f, 0, 0};
  EXPECT_FALSE(m.is_walkable(Vec3{2.5f, 0, 2.5f} + across));
  EXPECT_TRUE(m.is_walkable(Vec3{2.5f, 0, 2.5f} + across * 2.6f));
}

TEST_F(NavMeshTest, WallsSplitTheFloorIntoComponents) {
  shapes_.push_back(slab({-0.05f, 0, -5}, {0.05f, 2.5f, 5}));
  NavMesh m = bake();
  int west = component_at(m, {-2, 0, 0}), east = component_at(m, {2, 0, 0});
  ASSERT_GE(west, 0);
  ASSERT_GE(east, 0);
  EXPECT_NE(west, east);
  // A doorway joins them again.
  shapes_.back() = slab({-0.05f, 0, -5}, {0.05f, 2.5f, -0.8f});
  shapes_.push_back(slab({-0.05f, 0, 0.8f}, {0.05f, 2.5f, 5}));
  NavMesh joined = bake();
  EXPECT_EQ(component_at(joined, {-2, 0, 0}), component_at(joined, {2, 0, 0}));
  // A 1.6 m doorway leaves a narrow strip for a 0.5 m agent.
  EXPECT_TRUE(joined.is_walkable({0, 0, 0}));
  EXPECT_FALSE(joined.is_walkable({0, 0, 0.3f}));
}

TEST_F(NavMeshTest, StepsClimbHeightsAndCeilings) {
  shapes_.push_back(slab({1, 0, -4}, {4, 0.3f, -1}));      // climbable platform
  shapes_.push_back(slab({1, 0, 1}, {4, 0.8f, 4}));        // too high to climb onto
  shapes_.push_back(slab({-4, 1.5f, -4}, {-1, 1.7f, 4}));  // shelf too low to walk under
  NavMesh m = bake();
  EXPECT_TRUE(m.is_walkable({2.5f, 0.3f, -2.5f}));
  EXPECT_EQ(component_at(m, {2.5f, 0.3f, -2.5f}), component_at(m, {0, 0, 0}));
  EXPECT_TRUE(m.is_walkable({2.5f, 0.8f, 2.5f}));  // an island on top
  EXPECT_NE(component_at(m, {2.5f, 0.8f, 2.5f}), component_at(m, {0, 0, 0}));
  EXPECT_FALSE(m.is_walkable({-2.5f, 0, 0}));
  // The platform's top wins in its column; the floor under it is gone.
  auto top = m.locate({2.5f, 1.0f, -2.5f}, 2, 0.1f);
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->position.y, 0.3f, 1e-4f);
}

// A house's storey: a ground floor whose rooms are joined by a doorway in the wall between
// them, and an upper floor whose slab (it reaches over the top of that wall) covers both.
TEST(NavMeshStoreys, ADoorwayUnderTheUpperFloorJoinsTheRoomsBelow) {
  const float door_top = 2.35f, wall_top = 3.2f;
  std::vector<Shape> shapes = {
      slab({-6, -0.2f, -4}, {-2.9f, 0, 4}),  // west floor, under the wall
      slab({-3.1f, -0.2f, -4}, {3, 0, 4}),   // east floor, under the wall
      // The wall at x = -3 with a 1.1 m doorway centred on z = 0.
      slab({-3.1f, 0, -4}, {-2.9f, wall_top, -0.55f}),
      slab({-3.1f, 0, 0.55f}, {-2.9f, wall_top, 4}),
      slab({-3.1f, door_top, -0.55f}, {-2.9f, wall_top, 0.55f}),
      // The upper floor slabs on both sides, meeting over the wall.
      slab({-6, 3.1f, -4}, {-2.9f, 3.3f, 4}),
      slab({-3.1f, 3.1f, -4}, {3, 3.3f, 4}),
  };
  BuildSettings s;
  s.agent_radius = 0.35f;
  s.agent_height = 1.8f;
  NavMesh m = NavMesh::build(shapes, s);
  auto at = [&](Vec3 p) {
    auto found = m.locate(p, 0.5f, 0.5f);
    return found ? m.poly(found->poly).component : -1;
  };
  int west = at({-4.5f, 0, 0}), east = at({0, 0, 0}), door = at({-3, 0, 0});
  ASSERT_GE(west, 0);
  ASSERT_GE(east, 0);
  EXPECT_EQ(door, west);
  EXPECT_EQ(west, east);
  // Upstairs stays walkable over the wall's top too.
  EXPECT_TRUE(m.is_walkable({-3, 3.3f, 2}));
  PathQuery q(m);
  std::vector<Vec3> corners;
  ASSERT_EQ(q.find_path({-4.5f, 0, 2}, {0, 0, 2}, corners), PathStatus::Complete);
  bool through_doorway = false;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    Vec3 p = corners[i - 1], c = corners[i];
    if ((p.x + 3) * (c.x + 3) <= 0 && std::fabs(c.x - p.x) > 1e-6f) {
      float z = p.z + (c.z - p.z) * (-3 - p.x) / (c.x - p.x);
      through_doorway = through_doorway || std::fabs(z) < 0.55f;
    }
    EXPECT_LT(c.y, 0.5f);
  }
  EXPECT_TRUE(through_doorway);
}

TEST_F(NavMeshTest, SlopeLimitOnTiltedSurfaces) {
  for (float degrees : {20.0f, 60.0f}) {
    SCOPED_TRACE(degrees);
    shapes_.resize(1);
    Quat tilt = Quat::angle_axis(degrees, Vec3::forward());
    shapes_.push_back(Box::from_rotation({0, 0, 0}, tilt, {3, 0.2f, 3}));
    NavMesh m = bake();
    // On the slope, away from the floor line and the slab's ends.
    Vec3 up_slope = tilt * Vec3{1.5f, 0.2f, 0};
    auto at = m.locate(up_slope, 0.3f, 0.3f);
    if (degrees < 45) {
      ASSERT_TRUE(at);
      EXPECT_NEAR(at->position.y, up_slope.y, 0.1f);
    } else {
      EXPECT_FALSE(at);
    }
  }
}

TEST_F(NavMeshTest, NearestFindsTheClosestWalkablePoint) {
  shapes_.push_back(slab({-1, 0, -1}, {1, 3, 1}));
  NavMesh m = bake();
  auto p = m.nearest({0.9f, 1, 0.1f});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->position.x, 1.5f, 0.05f);
  EXPECT_NEAR(p->position.z, 0.1f, 0.05f);
  EXPECT_NEAR(p->position.y, 0, 1e-4f);
  EXPECT_FALSE(m.nearest({0.9f, 1, 0.1f}, 0.3f));
  auto outside = m.nearest({10, 0, 10});
  ASSERT_TRUE(outside);
  EXPECT_NEAR(outside->position.x, 4.5f, 0.01f);
  EXPECT_NEAR(outside->position.z, 4.5f, 0.01f);
}

TEST_F(NavMeshTest, NearestInAComponent) {
  shapes_.push_back(slab({-0.05f, 0, -5}, {0.05f, 2.5f, 5}));
  NavMesh m = bake();
  int west = component_at(m, {-2, 0, 0});
  auto p = m.nearest({3, 0, 1}, NavMesh::kUnlimited, west);
  ASSERT_TRUE(p);
  EXPECT_EQ(m.poly(p->poly).component, west);
  // Just west of the wall and its agent-radius margin.
  EXPECT_LT(p->position.x, -0.55f);
  EXPECT_GT(p->position.x, -0.75f);
  EXPECT_NEAR(p->position.z, 1, 0.05f);
}

TEST_F(NavMeshTest, MovingAlongTheSurfaceSlidesOnItsEdges) {
  shapes_.push_back(slab({1, 0, -5}, {2, 3, 5}));
  NavMesh m = bake();
  auto start = m.locate({0, 0, 0}, 1, 1);
  ASSERT_TRUE(start);
  NavPoint end = m.move_along_surface(*start, {3, 0, 2});
  EXPECT_NEAR(end.position.x, 0.5f, 0.02f);  // stopped by the eroded wall
  EXPECT_NEAR(end.position.z, 2, 1e-3f);     // slid the full distance along it
  EXPECT_TRUE(m.is_walkable(end.position));
  NavPoint free = m.move_along_surface(*start, {-2, 0, -3});
  EXPECT_NEAR(free.position.x, -2, 1e-3f);
  EXPECT_NEAR(free.position.z, -3, 1e-3f);
}

TEST_F(NavMeshTest, NothingToBake) {
  shapes_.clear();
  NavMesh m = bake();
  EXPECT_TRUE(m.empty());
  EXPECT_FALSE(m.nearest({0, 0, 0}));
  EXPECT_FALSE(m.is_walkable({0, 0, 0}));
}

}  // namespace
}  // namespace engine::nav
