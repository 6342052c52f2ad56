#include "engine/nav/path_query.h"

#include <gtest/gtest.h>

#include <queue>
#include <random>

namespace engine::nav {
namespace {

using physics::Box;
using physics::Shape;

Box slab(Vec3 lo, Vec3 hi) {
  return Box::from_rotation((lo + hi) * 0.5f, Quat::identity(), (hi - lo) * 0.5f);
}

float path_length(const std::vector<Vec3>& corners) {
  float len = 0;
  for (std::size_t i = 1; i < corners.size(); ++i) len += distance(corners[i - 1], corners[i]);
  return len;
}

// A 20 m x 12 m single-storey house: a west wing split by a wall with a door, a doorway into
// the east wing, a room in the east wing with no door at all, and a table.
class PathQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shapes_.push_back(slab({0, -0.5f, 0}, {20, 0, 12}));
    wall(0, 0, 20, 0);
    wall(0, 12, 20, 12);
    wall(0, 0, 0, 12);
    wall(20, 0, 20, 12);
    wall(10, 0, 10, 5);  // doorway z 5..6.6
    wall(10, 6.6f, 10, 12);
    wall(0, 6, 3, 6);  // door x 3..4.6
    wall(4.6f, 6, 10, 6);
    wall(14, 8, 18, 8);  // sealed room
    wall(14, 11, 18, 11);
    wall(14, 8, 14, 11);
    wall(18, 8, 18, 11);
    shapes_.push_back(slab({5, 0, 1}, {7, 0.8f, 2.5f}));  // table
    settings_.agent_radius = 0.3f;
    settings_.cell_size = 0.1f;
    mesh_ = NavMesh::build(shapes_, settings_);
  }

  void wall(float x0, float z0, float x1, float z1) {
    constexpr float kHalf = 0.1f;
    shapes_.push_back(slab({std::min(x0, x1) - kHalf, 0, std::min(z0, z1) - kHalf},
                           {std::max(x0, x1) + kHalf, 2.5f, std::max(z0, z1) + kHalf}));
  }

  // Every point along the path lies on (or within a hair of) the walkable area.
  void expect_on_mesh(const std::vector<Vec3>& corners) {
    for (std::size_t i = 1; i < corners.size(); ++i) {
      float len = distance(corners[i - 1], corners[i]);
      int samples = static_cast<int>(len / 0.02f) + 1;
      for (int k = 0; k <= samples; ++k) {
        Vec3 p = lerp(corners[i - 1], corners[i], static_cast<float>(k) / samples);
        ASSERT_TRUE(mesh_.nearest(p, 0.03f)) << "off the mesh at " << p.x << "," << p.z;
      }
    }
  }

  // Shortest 8-connected walk between cell centres, without cutting corners: a path that is
  // surely inside the walkable area, at most about 8% longer than the true shortest one.
  // Negative when there is none.
  float grid_distance(Vec3 a, Vec3 b) const {
    const float cs = mesh_.cell_size();
    const int w = static_cast<int>(20.4f / cs), d = static_cast<int>(12.4f / cs);
    auto walkable = [&](int x, int z) {
      return x >= 0 && z >= 0 && x < w && z < d &&
             mesh_.is_walkable({(x + 0.5f) * cs - 0.2f, 0, (z + 0.5f) * cs - 0.2f});
    };
    auto cell = [&](Vec3 p) {
      return std::pair{static_cast<int>((p.x + 0.2f) / cs), static_cast<int>((p.z + 0.2f) / cs)};
    };
    auto [sx, sz] = cell(a);
    auto [ex, ez] = cell(b);
    std::vector<float> dist(static_cast<std::size_t>(w * d), 1e30f);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    dist[sz * w + sx] = 0;
    open.push({0, sz * w + sx});
    while (!open.empty()) {
      auto [g, i] = open.top();
      open.pop();
      if (g > dist[i]) continue;
      int x = i % w, z = i / w;
      if (x == ex && z == ez) return g;
      for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dz == 0) || !walkable(x + dx, z + dz)) continue;
          if (dx != 0 && dz != 0 && (!walkable(x + dx, z) || !walkable(x, z + dz))) continue;
          float step = (dx != 0 && dz != 0 ? 1.41421356f : 1.0f) * cs;
          int j = (z + dz) * w + x + dx;
          if (g + step < dist[j]) {
            dist[j] = g + step;
            open.push({dist[j], j});
          }
        }
      }
    }
    return -1;
  }

  std::vector<Shape> shapes_;
  BuildSettings settings_;
  NavMesh mesh_;
  std::vector<Vec3> corners_;
};

TEST_F(PathQueryTest, StraightAcrossOneRoom) {
  PathQuery q(mesh_);
  EXPECT_EQ(q.find_path({1, 0, 8}, {8, 0, 11}, corners_), PathStatus::Complete);
  ASSERT_EQ(corners_.size(), 2u);
  EXPECT_NEAR(path_length(corners_), distance(Vec3{1, 0, 8}, Vec3{8, 0, 11}), 1e-3f);
}

TEST_F(PathQueryTest, WalksAroundTheTable) {
  PathQuery q(mesh_);
  Vec3 a{6, 0, 0.6f}, b{6, 0, 3.5f};  // on either side of the table
  ASSERT_EQ(q.find_path(a, b, corners_), PathStatus::Complete);
  EXPECT_GE(corners_.size(), 3u);
  expect_on_mesh(corners_);
  // Round one end of the table and its 0.3 m margin: x = 4.7 or 7.3, z from 0.7 to 2.8.
  float around = std::hypot(1.3f, 0.1f) + 2.1f + std::hypot(1.3f, 0.7f);
  EXPECT_NEAR(path_length(corners_), around, 0.25f);
}

TEST_F(PathQueryTest, GoesThroughDoorsAndStaysOnTheMesh) {
  PathQuery q(mesh_);
  Vec3 a{2, 0, 2}, b{12, 0, 10};  // west wing south room to the east wing, past two doors
  ASSERT_EQ(q.find_path(a, b, corners_), PathStatus::Complete);
  expect_on_mesh(corners_);
  // It must pass the doorway in the wall at x = 10.
  bool through_doorway = false;
  for (std::size_t i = 1; i < corners_.size(); ++i) {
    Vec3 p = corners_[i - 1], c = corners_[i];
    if ((p.x - 10) * (c.x - 10) <= 0 && std::fabs(c.x - p.x) > 1e-6f) {
      float z = p.z + (c.z - p.z) * (10 - p.x) / (c.x - p.x);
      through_doorway = z > 5 && z < 6.6f;
    }
  }
  EXPECT_TRUE(through_doorway);
}

TEST_F(PathQueryTest, RandomPathsAreValidAndNearlyShortest) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> ux(0.5f, 19.5f), uz(0.5f, 11.5f);
  PathQuery q(mesh_);
  int checked = 0;
  while (checked < 40) {
    Vec3 a{ux(rng), 0, uz(rng)}, b{ux(rng), 0, uz(rng)};
    if (!mesh_.is_walkable(a) || !mesh_.is_walkable(b)) continue;
    float grid = grid_distance(a, b);
    PathStatus status = q.find_path(a, b, corners_);
    SCOPED_TRACE(testing::Message() << "from " << a.x << "," << a.z << " to " << b.x << "," << b.z);
    if (grid < 0) {
      EXPECT_EQ(status, PathStatus::Partial);
      continue;
    }
    ASSERT_EQ(status, PathStatus::Complete);
    expect_on_mesh(corners_);
    float len = path_length(corners_);
    EXPECT_LE(len, grid * 1.02f + 0.3f);
    EXPECT_GE(len, grid / 1.09f - 0.3f);
    ++checked;
  }
}

TEST_F(PathQueryTest, UnreachableDestinationEndsAtTheNearestReachablePoint) {
  PathQuery q(mesh_);
  Vec3 inside{16, 0, 9.2f};  // in the sealed room, nearer its south wall
  ASSERT_TRUE(mesh_.is_walkable(inside));
  ASSERT_EQ(q.find_path({12, 0, 3}, inside, corners_), PathStatus::Partial);
  expect_on_mesh(corners_);
  Vec3 end = corners_.back();
  // Just outside the sealed room's south wall (z = 8 - 0.1 - radius), straight below.
  EXPECT_NEAR(end.x, 16, 0.05f);
  EXPECT_NEAR(end.z, 7.6f, 0.06f);
  EXPECT_GT(grid_distance({12, 0, 3}, end), 0);
}

TEST_F(PathQueryTest, DestinationsOffTheMesh) {
  PathQuery q(mesh_);
  // Too close to the table, and high above the floor: the nearest walkable point stands in.
  ASSERT_EQ(q.find_path({2, 0, 2}, {6, 0, 0.9f}, corners_), PathStatus::Complete);
  EXPECT_NEAR(corners_.back().z, 0.7f, 0.02f);
  ASSERT_EQ(q.find_path({2, 0, 2}, {3, 1.5f, 3}, corners_), PathStatus::Complete);
  EXPECT_NEAR(corners_.back().x, 3, 1e-3f);
  EXPECT_NEAR(corners_.back().y, 0, 1e-3f);
  // The table top is an island: standing next to the table and aiming on top of it is a
  // partial path.
  EXPECT_EQ(q.find_path({6, 0, 3.5f}, {6, 0.8f, 1.7f}, corners_), PathStatus::Partial);
}

// A platform 1 m up, reached only by a ramp along its west side.
TEST(PathQueryLevels, UpARampToAPlatform) {
  std::vector<Shape> shapes{slab({-10, -0.5f, -10}, {10, 0, 10}), slab({2, 0, -4}, {8, 1, 4})};
  const float degrees = 15;
  const float run = 1 / std::tan(degrees * kDegToRad);  // 3.73 m to climb 1 m
  Quat tilt = Quat::angle_axis(degrees, Vec3::forward());
  Vec3 half{run / std::cos(degrees * kDegToRad) / 2 + 0.3f, 0.1f, 1.5f};
  // The ramp's top face runs from (2 - run, 0) to (2, 1) along x, 3 m wide, at z in [-1.5, 1.5].
  Vec3 top_mid{2 - run / 2, 0.5f, 0};
  shapes.push_back(Box::from_rotation(top_mid - tilt * Vec3{0, 0.1f, 0}, tilt, half));
  BuildSettings settings;
  settings.agent_radius = 0.3f;
  settings.cell_size = 0.1f;
  NavMesh mesh = NavMesh::build(shapes, settings);
  PathQuery q(mesh);
  std::vector<Vec3> corners;
  ASSERT_EQ(q.find_path({-6, 0, 6}, {5, 1, 0}, corners), PathStatus::Complete);
  EXPECT_NEAR(corners.back().y, 1, 0.02f);
  EXPECT_NEAR(corners.front().y, 0, 0.02f);
  // It goes up the ramp: some turn lies at the ramp's foot or on it, within its width.
  bool via_ramp = false;
  for (const Vec3& c : corners) {
    via_ramp = via_ramp || (c.x > 2 - run - 0.5f && c.x < 2.1f && std::fabs(c.z) < 1.5f);
  }
  EXPECT_TRUE(via_ramp);
  // From the south the platform's 1 m edge cannot be climbed: the path goes round.
  ASSERT_EQ(q.find_path({5, 0, -7}, {5, 1, -3}, corners), PathStatus::Complete);
  float len = 0;
  for (std::size_t i = 1; i < corners.size(); ++i) len += distance(corners[i - 1], corners[i]);
  EXPECT_GT(len, 10);
}

// A 24 m x 12 m hall with pillars of many sizes: cut into many small polygons, with many ways
// round each pillar. The agent keeps 0.3 m from everything, with square corners, so the
// walkable area is the hall shrunk by 0.3 m less every pillar grown by 0.3 m. The shortest
// path bends only at the corners of those grown pillars: a visibility graph over them gives
// the true shortest length, which the path must match whatever way the area was cut.
class PillarHallTest : public ::testing::Test {
 protected:
  static constexpr float kW = 24, kD = 12, kR = 0.3f, kCell = 0.1f;
  struct Rect {
    float x0, z0, x1, z1;
  };

  void SetUp() override {
    shapes_.push_back(slab({0, -0.5f, 0}, {kW, 0, kD}));
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> at_x(10, 225), at_z(10, 105), size(2, 12);
    for (int tries = 0; tries < 400 && blocks_.size() < 32; ++tries) {
      // On the 0.1 m grid, so the bake's cells follow their edges exactly.
      float x = at_x(rng) * kCell, z = at_z(rng) * kCell;
      float w = size(rng) * kCell, d = size(rng) * kCell;
      Rect g{x - kR, z - kR, x + w + kR, z + d + kR};
      // Apart from each other and from the hall's edge, so their margins do not meet.
      constexpr float kGap = 0.25f;
      bool apart =
          g.x0 > kR + kGap && g.z0 > kR + kGap && g.x1 < kW - kR - kGap && g.z1 < kD - kR - kGap;
      for (const Rect& o : blocks_) {
        apart = apart && (g.x0 > o.x1 + kGap || o.x0 > g.x1 + kGap || g.z0 > o.z1 + kGap ||
                          o.z0 > g.z1 + kGap);
      }
      if (!apart) continue;
      shapes_.push_back(slab({x, 0, z}, {x + w, 1, z + d}));
      blocks_.push_back(g);
      for (Vec3 c :
           {Vec3{g.x0, 0, g.z0}, Vec3{g.x1, 0, g.z0}, Vec3{g.x0, 0, g.z1}, Vec3{g.x1, 0, g.z1}}) {
        corners_of_pillars_.push_back(c);
      }
    }
    settings_.agent_radius = kR;
    settings_.cell_size = kCell;
    mesh_ = NavMesh::build(shapes_, settings_);
  }

  bool blocked(Vec3 p) const {
    if (p.x < kR - 1e-4f || p.z < kR - 1e-4f || p.x > kW - kR + 1e-4f || p.z > kD - kR + 1e-4f)
      return true;
    for (const Rect& r : blocks_) {
      if (p.x > r.x0 + 1e-4f && p.x < r.x1 - 1e-4f && p.z > r.z0 + 1e-4f && p.z < r.z1 - 1e-4f)
        return true;
    }
    return false;
  }

  // Whether the segment runs through the inside of a grown pillar (grazing one is fine).
  bool sees(Vec3 a, Vec3 b) const {
    for (const Rect& r : blocks_) {
      float t0 = 0, t1 = 1;
      const float p[2] = {a.x, a.z}, d[2] = {b.x - a.x, b.z - a.z};
      const float lo[2] = {r.x0 + 1e-4f, r.z0 + 1e-4f}, hi[2] = {r.x1 - 1e-4f, r.z1 - 1e-4f};
      bool inside = true;
      for (int k = 0; k < 2 && inside; ++k) {
        if (std::fabs(d[k]) < 1e-9f) {
          inside = p[k] > lo[k] && p[k] < hi[k];
          continue;
        }
        float ta = (lo[k] - p[k]) / d[k], tb = (hi[k] - p[k]) / d[k];
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
        inside = t1 > t0;
      }
      if (inside) return false;
    }
    return true;
  }

  // Dijkstra over the start, the end and the corners of the grown pillars.
  float shortest(Vec3 a, Vec3 b) const {
    std::vector<Vec3> points{a, b};
    points.insert(points.end(), corners_of_pillars_.begin(), corners_of_pillars_.end());
    std::vector<float> dist(points.size(), 1e30f);
    std::vector<bool> done(points.size(), false);
    dist[0] = 0;
    for (;;) {
      std::size_t u = points.size();
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (!done[i] && (u == points.size() || dist[i] < dist[u])) u = i;
      }
      if (u == points.size() || dist[u] > 1e29f) return -1;
      if (u == 1) return dist[1];
      done[u] = true;
      for (std::size_t v = 0; v < points.size(); ++v) {
        if (done[v]) continue;
        float through = dist[u] + distance(points[u], points[v]);
        if (through < dist[v] && sees(points[u], points[v])) dist[v] = through;
      }
    }
  }

  std::vector<Shape> shapes_;
  std::vector<Rect> blocks_;
  std::vector<Vec3> corners_of_pillars_;
  BuildSettings settings_;
  NavMesh mesh_;
  std::vector<Vec3> corners_;
};

TEST_F(PillarHallTest, PathsAreAsShortAsTheWalkableAreaAllows) {
  ASSERT_GT(mesh_.poly_count(), 100);  // the hall is cut into many pieces
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> ux(0.5f, kW - 0.5f), uz(0.5f, kD - 0.5f);
  PathQuery q(mesh_);
  int checked = 0, bent = 0;
  while (checked < 60) {
    Vec3 a{ux(rng), 0, uz(rng)}, b{ux(rng), 0, uz(rng)};
    if (blocked(a) || blocked(b) || !mesh_.is_walkable(a) || !mesh_.is_walkable(b)) continue;
    float best = shortest(a, b);
    if (best < 0) continue;
    SCOPED_TRACE(testing::Message() << "from " << a.x << "," << a.z << " to " << b.x << "," << b.z);
    ASSERT_EQ(q.find_path(a, b, corners_), PathStatus::Complete);
    for (std::size_t i = 1; i < corners_.size(); ++i) {
      ASSERT_TRUE(sees(corners_[i - 1], corners_[i])) << "through a pillar at corner " << i;
    }
    EXPECT_NEAR(path_length(corners_), best, 2e-3f);
    bent += corners_.size() > 2;
    ++checked;
  }
  EXPECT_GT(bent, 20);  // most of them have to go round something
}

// A long hall with alcoves on both walls, which cut it into many short polygons: the path
// from one end to the other is the single straight line between them.
TEST(PathQueryCorridor, CrossesAHallCutIntoManyPiecesInOneLine) {
  std::vector<Shape> shapes{slab({0, -0.5f, 0}, {30, 0, 3})};
  shapes.push_back(slab({-0.2f, 0, -0.2f}, {30.2f, 2, 0}));
  shapes.push_back(slab({-0.2f, 0, 3}, {30.2f, 2, 3.2f}));
  // Wall stubs every 1.5 m, staggered on the two sides, leave alcoves between them.
  for (int i = 1; i < 20; ++i) {
    float x = i * 1.5f;
    if (i % 2) {
      shapes.push_back(slab({x, 0, 0}, {x + 0.2f, 2, 0.6f}));
    } else {
      shapes.push_back(slab({x, 0, 2.4f}, {x + 0.2f, 2, 3}));
    }
  }
  BuildSettings settings;
  settings.agent_radius = 0.3f;
  settings.cell_size = 0.1f;
  NavMesh mesh = NavMesh::build(shapes, settings);
  ASSERT_GT(mesh.poly_count(), 30);
  PathQuery q(mesh);
  std::vector<Vec3> corners;
  // Between the stubs' tips (z 0.9 and 2.1) a straight band runs the whole length.
  Vec3 a{0.5f, 0, 1.2f}, b{29.5f, 0, 1.8f};
  ASSERT_EQ(q.find_path(a, b, corners), PathStatus::Complete);
  EXPECT_EQ(corners.size(), 2u);
  EXPECT_NEAR(path_length(corners), distance(a, b), 1e-3f);
  // The corridor runs from the start's polygon to the end's, each next to the one before.
  const std::vector<int> corridor = q.corridor();
  ASSERT_GT(corridor.size(), 10u);
  EXPECT_EQ(corridor.front(), mesh.nearest(a)->poly);
  EXPECT_EQ(corridor.back(), mesh.nearest(b)->poly);
  for (std::size_t i = 1; i < corridor.size(); ++i) {
    bool joined = false;
    for (const NavMesh::Link& link : mesh.links(corridor[i - 1])) joined |= link.to == corridor[i];
    EXPECT_TRUE(joined) << "polygons " << corridor[i - 1] << " and " << corridor[i];
  }
  // Into an alcove at the far end: one bend, round the tip of the last stub on that side.
  // The south stubs stand at x = 1.5, 4.5, ..., 28.5; the agent keeps 0.3 m from them, so
  // the last one's tip is a corner at (29, 0.9), and the line from a to it clears the others.
  Vec3 c{29.4f, 0, 0.45f};  // in the alcove past the last south stub
  ASSERT_TRUE(mesh.is_walkable(c));
  ASSERT_EQ(q.find_path(a, c, corners), PathStatus::Complete);
  Vec3 tip{29, 0, 0.9f};
  EXPECT_EQ(corners.size(), 3u);
  EXPECT_NEAR(path_length(corners), distance(a, tip) + distance(tip, c), 2e-3f);
}

// Each part of the mesh marked as hanging off one polygon is cut off from the rest of its
// component once that polygon is taken away.
TEST_F(PathQueryTest, PocketsHangOffTheirPolygonAlone) {
  int pockets = 0;
  for (int p = 0; p < mesh_.poly_count(); ++p) {
    for (const NavMesh::Edge& edge : mesh_.edges(p)) {
      if (edge.pocket_begin > edge.pocket_end) continue;
      ++pockets;
      auto inside = [&](int q) {
        int o = mesh_.poly(q).order;
        return o >= edge.pocket_begin && o <= edge.pocket_end;
      };
      ASSERT_TRUE(inside(edge.to));
      ASSERT_FALSE(inside(p));
      // Flood from the far side without passing through `p`: nothing outside is reached.
      std::vector<bool> seen(static_cast<std::size_t>(mesh_.poly_count()), false);
      std::vector<int> open{edge.to};
      seen[static_cast<std::size_t>(edge.to)] = true;
      seen[static_cast<std::size_t>(p)] = true;
      while (!open.empty()) {
        int q = open.back();
        open.pop_back();
        EXPECT_TRUE(inside(q)) << "polygon " << q << " is reached past polygon " << p;
        for (const NavMesh::Edge& e : mesh_.edges(q)) {
          if (e.to < 0 || seen[static_cast<std::size_t>(e.to)]) continue;
          seen[static_cast<std::size_t>(e.to)] = true;
          open.push_back(e.to);
        }
      }
    }
  }
  EXPECT_GT(pockets, 0);
}

TEST_F(PathQueryTest, NoMeshFails) {
  NavMesh empty;
  PathQuery q(empty);
  EXPECT_EQ(q.find_path({0, 0, 0}, {1, 0, 1}, corners_), PathStatus::Failed);
  EXPECT_TRUE(corners_.empty());
}

}  // namespace
}  // namespace engine::nav
