// Path queries on a NavMesh: A* over its polygons, entering each through the point of the
// portal that best heads for the goal, then string pulling (a funnel through the portals of
// the chosen corridor) for the shortest path inside it. A query object keeps its search
// buffers between calls, so repeated queries do not allocate.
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

  bool search(const NavPoint& from, const NavPoint& to);
  void pull_string(Vec3 start, Vec3 end, std::vector<Vec3>& corners);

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
};

}  // namespace engine::nav
