#include "engine/nav/path_query.h"

#include <algorithm>
#include <cmath>

namespace engine::nav {

namespace {

float cross2(Vec3 a, Vec3 b) { return a.x * b.z - a.z * b.x; }
float dist3(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
bool same_xz(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// The point of portal [a, b] through which the broken line from -> point -> goal is shortest:
// where the straight line crosses the portal (after mirroring the goal when both lie on one
// side), clamped to the portal.
Vec3 best_entry(Vec3 a, Vec3 b, Vec3 from, Vec3 goal) {
  Vec3 ab{b.x - a.x, 0, b.z - a.z};
  float len = std::sqrt(ab.x * ab.x + ab.z * ab.z);
  if (len < 1e-6f) return a;
  Vec3 u = ab / len;
  Vec3 n{-u.z, 0, u.x};
  Vec3 fa{from.x - a.x, 0, from.z - a.z}, ga{goal.x - a.x, 0, goal.z - a.z};
  float sf = dot(fa, n), sg = dot(ga, n);
  float tf = dot(fa, u), tg = dot(ga, u);
  if (sf * sg > 0) sg = -sg;
  float t = std::fabs(sf - sg) > 1e-9f ? tf + (tg - tf) * (sf / (sf - sg)) : 0.5f * (tf + tg);
  t = std::clamp(t, 0.0f, len);
  return lerp(a, b, t / len);
}

}  // namespace

PathStatus PathQuery::find_path(Vec3 start, Vec3 end, std::vector<Vec3>& corners) {
  corners.clear();
  corridor_.clear();
  const NavMesh& mesh = *mesh_;
  auto from = mesh.nearest(start);
  if (!from) return PathStatus::Failed;
  int component = mesh.poly(from->poly).component;
  PathStatus status = PathStatus::Complete;
  auto to = mesh.nearest(end);
  if (!to || mesh.poly(to->poly).component != component) {
    // Cut off: head for the nearest place that can be reached.
    to = mesh.nearest(end, NavMesh::kUnlimited, component);
    status = PathStatus::Partial;
  }
  if (from->poly == to->poly) {
    corridor_.push_back(from->poly);
    corners.push_back(from->position);
    if (!same_xz(from->position, to->position)) corners.push_back(to->position);
    return status;
  }
  if (!search(*from, *to)) {
    // Same component means connected; a failure here would be a broken mesh.
    corners.push_back(from->position);
    return PathStatus::Partial;
  }
  pull_string(from->position, to->position, corners);
  return status;
}

bool PathQuery::search(const NavPoint& from, const NavPoint& to) {
  const NavMesh& mesh = *mesh_;
  const std::size_t n = static_cast<std::size_t>(mesh.poly_count());
  if (nodes_.size() != n) {
    nodes_.assign(n, Node{});
    generation_ = 0;
  }
  if (++generation_ == 0) {
    for (Node& node : nodes_) node.stamp = 0;
    generation_ = 1;
  }
  auto heap_less = [](const Open& a, const Open& b) { return a.f > b.f; };
  heap_.clear();
  const Vec3 goal = to.position;
  Node& first = nodes_[static_cast<std::size_t>(from.poly)];
  first.stamp = generation_;
  first.g = 0;
  first.f = dist3(from.position, goal);
  first.entry = from.position;
  first.parent = NavMesh::kNone;
  heap_.push_back({first.f, from.poly});
  bool found = false;
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), heap_less);
    const Open top = heap_.back();
    heap_.pop_back();
    const int p = top.poly;
    const Node& at_p = nodes_[static_cast<std::size_t>(p)];
    if (top.f > at_p.f + 1e-5f) continue;  // superseded by a better entry
    if (p == to.poly) {
      found = true;
      break;
    }
    const Vec3 here = at_p.entry;
    const float g_here = at_p.g;
    const int parent = at_p.parent;
    for (const NavMesh::Link& link : mesh.links(p)) {
      const int q = link.to;
      if (q == parent) continue;
      const Vec3 at = best_entry(link.left, link.right, here, goal);
      const float g = g_here + dist3(here, at);
      Node& next = nodes_[static_cast<std::size_t>(q)];
      if (next.stamp == generation_ && g >= next.g - 1e-5f) continue;
      next.stamp = generation_;
      next.g = g;
      next.f = g + dist3(at, goal);
      next.entry = at;
      next.through = {link.left, link.right};
      next.parent = p;
      heap_.push_back({next.f, q});
      std::push_heap(heap_.begin(), heap_.end(), heap_less);
    }
  }
  if (!found) return false;
  for (int p = to.poly; p != NavMesh::kNone; p = nodes_[static_cast<std::size_t>(p)].parent) {
    corridor_.push_back(p);
  }
  std::reverse(corridor_.begin(), corridor_.end());
  return true;
}

void PathQuery::pull_string(Vec3 start, Vec3 end, std::vector<Vec3>& corners) {
  portals_.clear();
  portals_.push_back({start, start});
  for (std::size_t i = 1; i < corridor_.size(); ++i) {
    const Portal& p = nodes_[static_cast<std::size_t>(corridor_[i])].through;
    portals_.push_back(p);
  }
  portals_.push_back({end, end});

  corners.push_back(start);
  Vec3 apex = start, left = start, right = start;
  std::size_t apex_i = 0, left_i = 0, right_i = 0;
  auto push_corner = [&](Vec3 p) {
    if (!same_xz(corners.back(), p)) corners.push_back(p);
  };
  // The funnel closed on `corner` (one of its sides): that is the next corner and the new apex,
  // and the walk goes on from the portal after it. Returns the portal index to continue from.
  auto restart_at = [&](Vec3 corner, std::size_t corner_i) {
    push_corner(corner);
    apex = corner;
    apex_i = corner_i;
    right = left = apex;
    right_i = left_i = apex_i;
    return apex_i;
  };
  for (std::size_t i = 1; i < portals_.size(); ++i) {
    const Vec3 l = portals_[i].left, r = portals_[i].right;
    // Right edge: a new right point that narrows the funnel replaces it, unless it crosses
    // the left edge, which then becomes a corner and the new apex.
    if (cross2(right - apex, r - apex) >= 0) {
      if (same_xz(apex, right) || cross2(left - apex, r - apex) < 0) {
        right = r;
        right_i = i;
      } else {
        i = restart_at(left, left_i);
        continue;
      }
    }
    if (cross2(left - apex, l - apex) <= 0) {
      if (same_xz(apex, left) || cross2(right - apex, l - apex) > 0) {
        left = l;
        left_i = i;
      } else {
        i = restart_at(right, right_i);
        continue;
      }
    }
  }
  push_corner(end);
  if (corners.size() == 1 && !same_xz(start, end)) corners.push_back(end);
}

}  // namespace engine::nav
