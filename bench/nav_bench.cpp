// Path queries across a 40 m x 40 m house of sixteen rooms joined by doors and furnished with
// upright boxes, against our nav mesh and against Recast/Detour baked from the same boxes with
// the same agent. Each query includes finding the start and end polygons and the corners.
// BM_PathQueryHouse_Ratio times both on the same queries, interleaved, and reports ours / Detour
// for the time per query and, beside it, for the path length (on average and at worst);
// BM_PathQueryHouseNear_Ratio does the same for short queries within a few metres.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include "engine/nav/path_query.h"

namespace {

using engine::Quat;
using engine::Vec3;
using engine::physics::Box;
using engine::physics::Shape;

// Builds one furnished house, bakes it with both libraries and times path queries between the same
// pairs of points. The boxes go from make_house into bake_ours and bake_detour; Fixture keeps both
// meshes and two query lists, and fixture() creates it once, on first use, for all the benchmarks
// here. OurQuery and DetourQuery give the two engines the same shape: run() finds a path and
// length() measures the one found last. path_ratio uses both wrappers side by side, while the
// other benchmarks time one engine or one bake at a time.
constexpr float kAgentRadius = 0.3f;
constexpr float kAgentHeight = 1.8f;
constexpr float kAgentClimb = 0.4f;
constexpr float kMaxSlope = 45.0f;
constexpr float kCell = 0.1f;
// Goes only to the Recast bake; bake_ours sets no cell height.
constexpr float kCellHeight = 0.05f;
constexpr int kRooms = 4;  // per side
constexpr float kRoom = 10.0f;
constexpr float kWallHalf = 0.1f;
constexpr float kWallHeight = 2.6f;
// With the agent's radius taken off both sides, 0.8 of the opening is left to walk through.
constexpr float kDoor = 1.4f;

// Turns two opposite corners into a centre and half extents. The floor, from (0, -0.5, 0) to (40,
// 0, 40), becomes centre (20, -0.25, 20) with half extents (20, 0.25, 20).
Box slab(Vec3 lo, Vec3 hi) {
  return Box::from_rotation((lo + hi) * 0.5f, Quat::identity(), (hi - lo) * 0.5f);
}

// Outer walls, a wall between every pair of neighbouring rooms, doors on a random spanning tree
// of the rooms plus a few more, and furniture in every room.
std::vector<Shape> make_house() {
  // The fixed seed gives the same house on each run. Adding, removing or reordering a draw changes
  // everything drawn after it, and with it the figures; another standard library may also shuffle
  // and distribute differently.
  std::mt19937 rng(20240611);
  std::vector<Shape> shapes;
  const float size = kRooms * kRoom;
  shapes.push_back(slab({0, -0.5f, 0}, {size, 0, size}));
  auto wall_x = [&](float x, float z0, float z1) {  // a wall along z at x
    shapes.push_back(slab({x - kWallHalf, 0, z0}, {x + kWallHalf, kWallHeight, z1}));
  };
  auto wall_z = [&](float z, float x0, float x1) {  // a wall along x at z
    shapes.push_back(slab({x0, 0, z - kWallHalf}, {x1, kWallHeight, z + kWallHalf}));
  };
  wall_x(0, 0, size);
  wall_x(size, 0, size);
  wall_z(0, 0, size);
  wall_z(size, 0, size);

  // Which walls between rooms get a door: a random spanning tree keeps every room reachable,
  // extra doors give the search loops to choose between.
  struct Edge {
    // Room a is the lower index; b is a + 1 for the neighbour along x, or a + kRooms for the one
    // along z.
    int a, b;
    bool door = false;
  };
  std::vector<Edge> edges;
  // Looking only towards higher x and z lists each shared wall once: 24 walls for 16 rooms.
  for (int r = 0; r < kRooms * kRooms; ++r) {
    int x = r % kRooms, z = r / kRooms;
    if (x + 1 < kRooms) edges.push_back({r, r + 1});
    if (z + 1 < kRooms) edges.push_back({r, r + kRooms});
  }
  // Disjoint sets of rooms already joined by doors; at first each room is its own set.
  std::vector<int> group(kRooms * kRooms);
  for (int i = 0; i < kRooms * kRooms; ++i) group[i] = i;
  // Follows the links to the room that stands for the set, pointing rooms at their grandparents on
  // the way to keep later look-ups short.
  auto root = [&](int i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  std::vector<int> order(edges.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), rng);
  for (int i : order) {
    int ra = root(edges[i].a), rb = root(edges[i].b);
    // Two sets not yet joined: this door merges them, which happens 15 times for 16 rooms. For the
    // other 9 walls the rooms are already connected, and a door is added with a chance of one in
    // four.
    if (ra != rb) {
      group[ra] = rb;
      edges[i].door = true;
    } else if (rng() % 4 == 0) {
      edges[i].door = true;
    }
  }
  // The opening starts between 1.5 and 7.1 along the wall, so at least 1.5 of wall is left at
  // either end of it.
  std::uniform_real_distribution<float> door_at(1.5f, kRoom - 1.5f - kDoor);
  for (const Edge& e : edges) {
    int ax = e.a % kRooms, az = e.a / kRooms;
    bool east = e.b == e.a + 1;
    // The wall's span and position. Between rooms 5 and 6 it stands at x = 20 and runs from z = 10
    // to 20; between rooms 5 and 9 it stands at z = 20 and runs from x = 10 to 20.
    float along0 = (east ? az : ax) * kRoom;
    float along1 = along0 + kRoom;
    float at = east ? (ax + 1) * kRoom : (az + 1) * kRoom;
    auto build = [&](float from, float to) {
      if (east) {
        wall_x(at, from, to);
      } else {
        wall_z(at, from, to);
      }
    };
    if (!e.door) {
      build(along0, along1);
      continue;
    }
    // A door is a full-height gap between two pieces of wall, with nothing above it.
    float d = along0 + door_at(rng);
    build(along0, d);
    build(d + kDoor, along1);
  }

  // Furniture: upright boxes, some turned, kept clear of the walls so doors stay usable.
  std::uniform_real_distribution<float> u01(0, 1);
  for (int r = 0; r < kRooms * kRooms; ++r) {
    float ox = (r % kRooms) * kRoom, oz = (r / kRooms) * kRoom;
    for (int k = 0; k < 4; ++k) {
      // Braced initialisers are evaluated left to right, so the order of the draws is fixed.
      Vec3 half{0.3f + 0.7f * u01(rng), 0.25f + 0.8f * u01(rng), 0.3f + 0.5f * u01(rng)};
      // Raised by its half height, so the box stands on the floor at 0. Centres stay 2.5 from the
      // room's edges, and the largest half diagonal is about 1.28, so even a turned box leaves
      // over 1.1 to the wall's face.
      Vec3 centre{ox + 2.5f + 5 * u01(rng), half.y, oz + 2.5f + 5 * u01(rng)};
      float yaw = k % 2 == 0 ? 0.0f : 90 * u01(rng);
      shapes.push_back(Box::from_rotation(centre, Quat::angle_axis(yaw, Vec3::up()), half));
    }
  }
  return shapes;
}

engine::nav::NavMesh bake_ours(const std::vector<Shape>& shapes) {
  engine::nav::BuildSettings s;
  s.agent_radius = kAgentRadius;
  s.agent_height = kAgentHeight;
  s.max_climb = kAgentClimb;
  s.max_slope = kMaxSlope;
  s.cell_size = kCell;
  return engine::nav::NavMesh::build(shapes, s);
}

// ---- Recast/Detour on the same boxes --------------------------------------------------------

void add_box_triangles(const Box& b, std::vector<float>& verts, std::vector<int>& tris) {
  // Corner indices below are local to this box; the base shifts them past the boxes already in the
  // array.
  int base = static_cast<int>(verts.size() / 3);
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is +x, -y, +z.
    Vec3 l{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    Vec3 p = b.to_world(engine::scale(l, b.half_extents));
    verts.insert(verts.end(), {p.x, p.y, p.z});
  }
  // Each face as two triangles, wound so that Recast's normal points out of the box.
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  // Must stay in the same order as the faces above.
  const Vec3 outward[6] = {-b.axes[0], b.axes[0], -b.axes[1], b.axes[1], -b.axes[2], b.axes[2]};
  for (int f = 0; f < 6; ++f) {
    for (int t = 0; t < 2; ++t) {
      // A fan from the face's first corner: corners 0, 1, 2 and then 0, 2, 3.
      int i0 = faces[f][0], i1 = faces[f][t + 1], i2 = faces[f][t + 2];
      auto at = [&](int i) {
        const float* v = &verts[static_cast<std::size_t>(base + i) * 3];
        return Vec3{v[0], v[1], v[2]};
      };
      Vec3 n = engine::cross(at(i1) - at(i0), at(i2) - at(i0));
      // Swapping two corners reverses the winding. Recast takes the slope from the normal, so a
      // floor wound the wrong way would not count as walkable.
      if (engine::dot(n, outward[f]) < 0) std::swap(i1, i2);
      tris.insert(tris.end(), {base + i0, base + i1, base + i2});
    }
  }
}

// Owns the mesh and the query that searches it. The query refers to the mesh, so it is freed
// first.
struct Detour {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  int polys = 0;
  ~Detour() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

// Runs Recast from triangles to polygon mesh, then packs the result for Detour. It takes boxes
// only: std::get throws for another shape, and make_house adds none. A failed stage also ends in
// an exception.
std::unique_ptr<Detour> bake_detour(const std::vector<Shape>& shapes) {
  std::vector<float> verts;
  std::vector<int> tris;
  for (const Shape& s : shapes) add_box_triangles(std::get<Box>(s), verts, tris);
  const int nv = static_cast<int>(verts.size() / 3), nt = static_cast<int>(tris.size() / 3);

  rcConfig cfg{};
  cfg.cs = kCell;
  cfg.ch = kCellHeight;
  cfg.walkableSlopeAngle = kMaxSlope;
  // Recast wants whole voxels: heights in kCellHeight, lengths in kCell. Height and radius round
  // up and climb rounds down, so the agent is not made smaller or more able: 36, 8 and 3 here.
  cfg.walkableHeight = static_cast<int>(std::ceil(kAgentHeight / kCellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(kAgentClimb / kCellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(kAgentRadius / kCell));
  cfg.maxEdgeLen = static_cast<int>(12 / kCell);
  cfg.maxSimplificationError = 1.3f;
  // Areas are in cells: 64 cells are 0.64 square metres, and 400 are 4.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Six is also the most vertices a Detour polygon can hold.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 6 * kCell;
  cfg.detailSampleMaxError = kCellHeight;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  rcHeightfield* hf = rcAllocHeightfield();
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  rcContourSet* cset = rcAllocContourSet();
  rcPolyMesh* pmesh = rcAllocPolyMesh();
  rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
  bool ok =
      rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  // The areas start at 0, which is unwalkable; this marks the triangles within the slope limit and
  // must come before they are rasterised.
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt,
                          areas.data());
  ok = ok && rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf,
                                  cfg.walkableClimb);
  // The filters change spans in the heightfield, so they must run before the compact heightfield
  // is built from it.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
  ok = ok && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
  // Pulls the walkable area back by the agent's radius, so that a path for a point keeps the agent
  // off the walls. It has to precede the distance field and regions, which are built from what is
  // left.
  ok = ok && rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
  ok = ok && rcBuildDistanceField(&ctx, *chf);
  ok = ok && rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
  ok = ok && rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
  ok = ok && rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
  ok = ok && rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                   cfg.detailSampleMaxError, *dmesh);
  if (!ok) throw std::runtime_error("Recast bake failed");
  // The default query filter accepts only polygons with a flag set; left at 0, none would be
  // found.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // World units here, unlike the voxel counts in the Recast configuration.
  params.walkableHeight = kAgentHeight;
  params.walkableRadius = kAgentRadius;
  params.walkableClimb = kAgentClimb;
  std::copy(pmesh->bmin, pmesh->bmin + 3, params.bmin);
  std::copy(pmesh->bmax, pmesh->bmax + 3, params.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) throw std::runtime_error("Detour data failed");
  auto out = std::make_unique<Detour>();
  out->polys = pmesh->npolys;
  out->mesh = dtAllocNavMesh();
  // The flag hands the data to the mesh, which frees it with the tile, so it is not freed here.
  if (dtStatusFailed(out->mesh->init(data, size, DT_TILE_FREE_DATA)))
    throw std::runtime_error("Detour init failed");
  out->query = dtAllocNavMeshQuery();
  // 4096 is the number of search nodes, the limit on how far one search can spread.
  if (dtStatusFailed(out->query->init(out->mesh, 4096)))
    throw std::runtime_error("Detour query init failed");
  // The Detour data holds its own copy, so the Recast stages can go now.
  rcFreeHeightField(hf);
  rcFreeCompactHeightfield(chf);
  rcFreeContourSet(cset);
  rcFreePolyMesh(pmesh);
  rcFreePolyMeshDetail(dmesh);
  return out;
}

// Start and end points in different rooms, on the walkable area of both meshes; and short
// queries, as an agent chasing someone a few metres off makes, that mostly see their end.
struct Fixture {
  // Must stay ahead of the two meshes: members are initialised in order of declaration, and both
  // bakes read the shapes.
  std::vector<Shape> shapes = make_house();
  engine::nav::NavMesh ours = bake_ours(shapes);
  std::unique_ptr<Detour> detour = bake_detour(shapes);
  std::vector<std::pair<Vec3, Vec3>> queries;
  std::vector<std::pair<Vec3, Vec3>> near_queries;

  Fixture() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.5f, kRooms * kRoom - 0.5f);
    dtQueryFilter filter;
    // Half extents: narrow across, to keep the polygon search close to the point, and taller
    // upwards because the mesh need not lie exactly at height 0.
    const float ext[3] = {0.05f, 0.5f, 0.05f};
    auto on_both = [&](Vec3 p) {
      if (!ours.is_walkable(p)) return false;
      dtPolyRef ref = 0;
      float q[3];
      const float c[3] = {p.x, p.y, p.z};
      // The reference stays 0 when no polygon is found.
      detour->query->findNearestPoly(c, ext, &filter, &ref, q);
      return ref != 0;
    };
    // Draws again until 200 pairs pass. A room's diagonal is about 14.1, so a distance of 20
    // ensures different rooms.
    while (queries.size() < 200) {
      Vec3 a{u(rng), 0, u(rng)}, b{u(rng), 0, u(rng)};
      if (engine::distance(a, b) < 20 || !on_both(a) || !on_both(b)) continue;
      queries.push_back({a, b});
    }
    std::uniform_real_distribution<float> step(-6, 6);
    // Offsets of up to 6 on each axis put the ends between 2 and about 8.5 apart.
    while (near_queries.size() < 200) {
      Vec3 a{u(rng), 0, u(rng)};
      Vec3 b{a.x + step(rng), 0, a.z + step(rng)};
      if (engine::distance(a, b) < 2 || !on_both(a) || !on_both(b)) continue;
      near_queries.push_back({a, b});
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Keeps one query object and one corner list for all its runs, so their storage can be reused from
// path to path.
class OurQuery {
 public:
  explicit OurQuery(const engine::nav::NavMesh& mesh) : query_(mesh) {}
  std::size_t run(Vec3 a, Vec3 b) {
    query_.find_path(a, b, corners_);
    return corners_.size();
  }
  // Length of the last path.
  float length() const {
    // Stays 0 for a path of fewer than two corners.
    float sum = 0;
    for (std::size_t i = 1; i < corners_.size(); ++i)
      sum += engine::distance(corners_[i - 1], corners_[i]);
    return sum;
  }

 private:
  engine::nav::PathQuery query_;
  std::vector<Vec3> corners_;
};

// Borrows the query from Detour, which must outlive it. Results go into fixed arrays, so a run
// allocates nothing for them.
class DetourQuery {
 public:
  explicit DetourQuery(const Detour& d) : q_(d.query) {}
  int run(Vec3 a, Vec3 b) {
    // A much wider search than the one in Fixture, 2 across and 4 up and down, to snap both ends
    // to the mesh.
    const float ext[3] = {2, 4, 2};
    const float sa[3] = {a.x, a.y, a.z}, sb[3] = {b.x, b.y, b.z};
    float pa[3], pb[3];
    dtPolyRef ra = 0, rb = 0;
    q_->findNearestPoly(sa, ext, &filter_, &ra, pa);
    q_->findNearestPoly(sb, ext, &filter_, &rb, pb);
    int n = 0;
    q_->findPath(ra, rb, pa, pb, &filter_, path_, &n, kMax);
    // A path that stops short of the end polygon is partial. The end point is then moved onto the
    // last polygon reached, so that the straight path ends inside the corridor.
    if (n > 0 && path_[n - 1] != rb) {
      q_->closestPointOnPoly(path_[n - 1], pb, pb, nullptr);
    }
    int count = 0;
    q_->findStraightPath(pa, pb, path_, n, straight_, nullptr, nullptr, &count, kMax);
    count_ = count;
    return count;
  }
  float length() const {
    float sum = 0;
    for (int i = 1; i < count_; ++i) {
      // Corners are packed as x, y, z, so p[3] to p[5] are the next corner.
      const float* p = straight_ + 3 * (i - 1);
      sum += engine::distance(Vec3{p[0], p[1], p[2]}, Vec3{p[3], p[4], p[5]});
    }
    return sum;
  }

 private:
  // Caps both the polygons and the corners of a path; anything beyond is cut off.
  static constexpr int kMax = 512;
  const dtNavMeshQuery* q_;
  dtQueryFilter filter_;
  dtPolyRef path_[kMax];
  float straight_[kMax * 3];
  int count_ = 0;
};

void BM_PathQueryHouse_Ours(benchmark::State& state) {
  Fixture& f = fixture();
  OurQuery q(f.ours);
  std::size_t i = 0, corners = 0;
  for (auto _ : state) {
    // Walks through the query list and starts again at its end, however many iterations are run.
    const auto& [a, b] = f.queries[i++ % f.queries.size()];
    corners += q.run(a, b);
    benchmark::DoNotOptimize(corners);
  }
  state.counters["polys"] = f.ours.poly_count();
  state.counters["corners"] = static_cast<double>(corners) /
                              static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_PathQueryHouse_Ours);

void BM_PathQueryHouse_Detour(benchmark::State& state) {
  Fixture& f = fixture();
  DetourQuery q(*f.detour);
  std::size_t i = 0, corners = 0;
  for (auto _ : state) {
    const auto& [a, b] = f.queries[i++ % f.queries.size()];
    corners += static_cast<std::size_t>(q.run(a, b));
    benchmark::DoNotOptimize(corners);
  }
  state.counters["polys"] = f.detour->polys;
  state.counters["corners"] = static_cast<double>(corners) /
                              static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_PathQueryHouse_Detour);

// Both engines over the whole query set in turn, so that both see the same machine state;
// "ratio" is our time per query over Detour's.
void path_ratio(benchmark::State& state, const std::vector<std::pair<Vec3, Vec3>>& queries) {
  // The fixture is fetched before the loop, so baking is never part of the timing.
  Fixture& f = fixture();
  OurQuery ours(f.ours);
  DetourQuery detour(*f.detour);
  using Clock = std::chrono::steady_clock;
  double ours_s = 0, detour_s = 0;
  std::size_t sink = 0;
  // One iteration runs the whole list through both engines. The benchmark's own time therefore
  // covers the two together, and the clock readings below split it.
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const auto& [a, b] : queries) sink += ours.run(a, b);
    auto t1 = Clock::now();
    for (const auto& [a, b] : queries) sink += static_cast<std::size_t>(detour.run(a, b));
    auto t2 = Clock::now();
    ours_s += std::chrono::duration<double>(t1 - t0).count();
    detour_s += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(sink);
  }
  double n = static_cast<double>(state.iterations()) * static_cast<double>(queries.size());
  // Seconds over all queries, turned into microseconds for one.
  state.counters["ours_us"] = ours_s / n * 1e6;
  state.counters["detour_us"] = detour_s / n * 1e6;
  state.counters["ratio"] = ours_s / detour_s;
  // Path lengths on the same queries: ours over Detour's, on average and in the worst query.
  double sum = 0, worst = 0;
  // Measured in a separate pass, so that adding up lengths does not weigh on the times.
  for (const auto& [a, b] : queries) {
    ours.run(a, b);
    detour.run(a, b);
    // A Detour path of zero length counts as equal, which avoids dividing by zero.
    double r = detour.length() > 0 ? ours.length() / detour.length() : 1.0;
    sum += r;
    worst = std::max(worst, r);
  }
  state.counters["length_ratio"] = sum / static_cast<double>(queries.size());
  state.counters["worst_length_ratio"] = worst;
}

void BM_PathQueryHouse_Ratio(benchmark::State& state) { path_ratio(state, fixture().queries); }
BENCHMARK(BM_PathQueryHouse_Ratio)->Unit(benchmark::kMillisecond);

void BM_PathQueryHouseNear_Ratio(benchmark::State& state) {
  path_ratio(state, fixture().near_queries);
}
BENCHMARK(BM_PathQueryHouseNear_Ratio)->Unit(benchmark::kMillisecond);

void BM_BakeHouse_Ours(benchmark::State& state) {
  Fixture& f = fixture();
  // The mesh is destroyed inside the loop, so its release is timed as well.
  for (auto _ : state) {
    auto mesh = bake_ours(f.shapes);
    benchmark::DoNotOptimize(mesh.poly_count());
  }
}
BENCHMARK(BM_BakeHouse_Ours)->Unit(benchmark::kMillisecond);

void BM_BakeHouse_Detour(benchmark::State& state) {
  Fixture& f = fixture();
  // Includes turning the boxes into triangles and freeing the result, as well as the bake itself.
  for (auto _ : state) {
    auto d = bake_detour(f.shapes);
    benchmark::DoNotOptimize(d->polys);
  }
}
BENCHMARK(BM_BakeHouse_Detour)->Unit(benchmark::kMillisecond);

}  // namespace
