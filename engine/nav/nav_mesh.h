// The walkable area of a level, baked from its solid collision shapes, and the point queries on
// it. The bake rasterises the shapes into columns of solid spans on a grid, keeps the span tops
// that are flat enough, tall enough and far enough from any edge for the agent, and merges the
// surviving cells into rectangles joined by portals and bounded by edges that pair up with
// their neighbours'; path queries (path_query.h) search over those edges.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/geometry.h"

namespace engine::nav {

struct BuildSettings {
  float agent_radius = 0.5f;
  float agent_height = 2.0f;
  float max_climb = 0.4f;   // highest step between neighbouring cells
  float max_slope = 45.0f;  // degrees
  // Edge of a grid cell; 0 picks a third of the agent radius.
  float cell_size = 0.0f;
};

struct NavPoint {
  Vec3 position;
  int poly = -1;
  bool valid() const { return poly >= 0; }
};

class NavMesh {
 public:
  static constexpr int kNone = -1;
  static constexpr float kUnlimited = std::numeric_limits<float>::infinity();

  struct Link {
    int to = kNone;  // neighbouring polygon
    int side = 0;    // 0 +X, 1 -X, 2 +Z, 3 -Z, seen from this polygon
    // Portal endpoints: `left` lies to the left of the crossing direction (positive cross
    // product in the x-z plane), so the funnel can use them as they are.
    Vec3 left;
    Vec3 right;
  };

  // An axis-aligned rectangle of walkable cells: [x0, x1) x [z0, z1) in cells.
  struct Poly {
    int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    float y_min = 0, y_max = 0;
    int first_link = 0;
    int link_count = 0;
    int first_edge = 0;
    int edge_count = 0;
    int component = 0;  // polygons reachable from each other share it
    // Place in a depth-first walk over the polygons (see Edge::pocket_begin).
    int order = 0;
  };

  // One stretch of a polygon's boundary, which goes counter-clockwise in the x-z plane (from
  // +x towards +z); an edge ends where the next one of its polygon starts. The boundary is cut
  // wherever the polygon on the other side changes, so an edge faces one neighbour or a wall.
  struct Edge {
    Vec3 start;
    int to = kNone;      // polygon on the other side, or kNone: the edge of the walkable area
    int back = kNone;    // the same stretch in the boundary of `to` (an index into edges)
    int vertex = kNone;  // one id per walkable corner point, shared by the polygons around it
    int side = 0;        // the polygon side it lies on (as Link::side)
    // Whether `start` touches the edge of the walkable area, so a shortest path may turn there.
    bool corner = false;
    // When this edge leads from its polygon into a part of the mesh that is joined to the rest
    // only through that polygon, the places (Poly::order) of that part's polygons; otherwise
    // an empty range. A shortest path enters such a part only when it ends there: leaving it
    // again means coming back into the polygon, which is convex.
    int pocket_begin = 0, pocket_end = -1;
  };

  NavMesh() = default;
  static NavMesh build(std::span<const physics::Shape> geometry, const BuildSettings& settings);

  bool empty() const { return polys_.empty(); }
  const BuildSettings& settings() const { return settings_; }
  float cell_size() const { return cell_; }
  int poly_count() const { return static_cast<int>(polys_.size()); }
  const Poly& poly(int i) const { return polys_[i]; }
  std::span<const Link> links(int poly) const {
    return {links_.data() + polys_[poly].first_link,
            static_cast<std::size_t>(polys_[poly].link_count)};
  }
  // The boundary of a polygon, counter-clockwise.
  std::span<const Edge> edges(int poly) const {
    return {edges_.data() + polys_[poly].first_edge,
            static_cast<std::size_t>(polys_[poly].edge_count)};
  }
  const Edge& edge(int index) const { return edges_[index]; }
  int vertex_count() const { return vertex_count_; }
  // World-space x-z bounds of a polygon.
  Vec3 poly_min(int poly) const {
    const Poly& p = polys_[poly];
    return {origin_.x + p.x0 * cell_, p.y_min, origin_.z + p.z0 * cell_};
  }
  Vec3 poly_max(int poly) const {
    const Poly& p = polys_[poly];
    return {origin_.x + p.x1 * cell_, p.y_max, origin_.z + p.z1 * cell_};
  }

  // The walkable point under or at `p`, when there is one no more than `below` under it and
  // no more than `above` over it (agents stand on the surface; their pivot may float a bit).
  std::optional<NavPoint> locate(Vec3 p, float below, float above) const;
  // Whether `p` stands on the walkable area (within the agent's climb height vertically).
  bool is_walkable(Vec3 p) const;
  // The nearest walkable point within `max_distance`, in any component or in one given.
  std::optional<NavPoint> nearest(Vec3 p, float max_distance = kUnlimited,
                                  int component = kNone) const;
  // Surface height inside `poly` at the x-z of `p` (clamped into the polygon).
  float height_at(int poly, Vec3 p) const;
  // Walks from `from` towards `to` without leaving the walkable area, sliding along its edges;
  // returns where the walk ends.
  NavPoint move_along_surface(const NavPoint& from, Vec3 to) const;

 private:
  friend class NavMeshBuilder;

  // A walkable cell top. `connected` has bit d set when the cell joins a walkable neighbour
  // in direction d (same order as Link::side).
  struct Cell {
    float y = 0;
    int poly = kNone;
    std::uint8_t connected = 0;
  };

  int column_of(float x, float z) const;
  // The cell of `poly` in column (cx, cz), or kNone.
  int cell_in(int cx, int cz, int poly) const;
  // The walkable cell next to `cell` (in column cx, cz) in direction `dir`, or kNone.
  int neighbour(int cell, int cx, int cz, int dir) const;
  NavPoint point_in(int poly, Vec3 p) const;

  BuildSettings settings_;
  float cell_ = 0.1f;
  Vec3 origin_;  // x-z corner of the grid
  int width_ = 0, depth_ = 0;
  std::vector<int> column_start_;  // width*depth + 1 offsets into cells_
  std::vector<Cell> cells_;
  std::vector<Poly> polys_;
  std::vector<Link> links_;
  std::vector<Edge> edges_;
  int vertex_count_ = 0;
  int component_count_ = 0;
};

}  // namespace engine::nav
