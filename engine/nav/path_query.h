// Path queries on a NavMesh: the shortest path over the walkable area, found by an any-angle
// search over the polygons. Each search node is a stretch of a polygon edge seen from a root
// point (the start, or a corner of the walkable area the path turns around); expanding it
// projects that view through the polygon beyond, onto the polygon's other edges, and turns
// around the stretch's ends where they are corners. The first goal taken off the queue is
// the shortest path, so the path does not depend on how the area was cut into polygons. A
// query object keeps its search buffers between calls, so repeated queries do not allocate.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/nav/nav_mesh.h"

namespace engine::nav {

enum class PathStatus {
  Complete,  // ends at the walkable point nearest the destination
  Partial,   // the destination is cut off; ends at the nearest point that can be reached
  Failed,    // the start is nowhere near the walkable area
};

class PathQuery {
 public:
  explicit PathQuery(const NavMesh& mesh) : mesh_(&mesh) {}

  // Fills `corners` with the path's turning points, start first and end last.
  PathStatus find_path(Vec3 start, Vec3 end, std::vector<Vec3>& corners);

  // The polygons the last path crosses, start first.
  const std::vector<int>& corridor() const { return corridor_; }

 private:
  struct Portal {
    Vec3 left, right;
  };

  // The any-angle search; false when it gave up (a mesh it cannot make sense of), and then
  // `corridor_search` and `pull_string` find a path through one corridor of polygons.
  bool shortest(const NavPoint& from, const NavPoint& to, std::vector<Vec3>& corners);
  // Whether the straight line between the two points stays on the walkable area, crossing
  // from polygon to polygon through shared edges; fills the corridor when so. False also
  // when the line runs through a corner of a polygon, where the search decides instead.
  bool in_sight(const NavPoint& from, const NavPoint& to);
  bool corridor_search(const NavPoint& from, const NavPoint& to);
  void pull_string(Vec3 start, Vec3 end, std::vector<Vec3>& corners);

  // A stretch [right, left] of the edge `entry` of polygon `poly` (left and right as seen
  // from `root`), reached from the start by a path of length `g` to the root.
  struct Interval {
    Vec3 root;
    Vec3 left, right;
    float g = 0;
    float f = 0;
    int root_vertex = -1;
    int poly = -1;
    int entry = -1;
    int parent = -1;
    bool goal = false;  // the path's end, seen from `root`; `f` is the whole length
  };
  struct Queued {
    float f;
    int node;
  };
  void expand(int node, const NavPoint& to);
  void push(const Interval& node);
  // Whether a root at `vertex` reached by a path of length `g` may still lead somewhere
  // shorter than what earlier roots there did; records it when so.
  bool root_worth(int vertex, float g);

  // Search state of one polygon; `stamp` tells which search wrote it, so nothing needs
  // clearing between queries.
  struct Node {
    std::uint32_t stamp = 0;
    int parent = -1;
    float g = 0;
    float f = 0;
    Vec3 entry;
    Portal through;  // the portal the polygon was entered by
  };
  struct Open {
    float f;
    int poly;
  };

  const NavMesh* mesh_;
  std::uint32_t generation_ = 0;
  std::vector<Node> nodes_;
  std::vector<Open> heap_;
  std::vector<int> corridor_;
  std::vector<Portal> portals_;
  std::vector<Interval> intervals_;
  std::vector<Queued> queue_;
  std::uint32_t root_generation_ = 0;
  std::vector<std::uint32_t> root_stamp_;
  std::vector<float> root_g_;
  int goal_order_ = 0;  // NavMesh::Poly::order of the goal's polygon
};

}  // namespace engine::nav
