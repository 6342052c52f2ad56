#include "engine/nav/path_query.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

float dist2(Vec3 a, Vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
Vec3 flat(Vec3 a) { return {a.x, 0, a.z}; }

// Cross product of (a - o) and (b - o) in the x-z plane: positive when b lies to the left of
// the ray from o through a.
float turn(Vec3 o, Vec3 a, Vec3 b) { return cross2(flat(a - o), flat(b - o)); }

// Shortest length from `root` through the segment [a, b] to `goal`, in the x-z plane: a goal
// on the root's side of the segment's line is mirrored to the far side first, since a path
// through the segment must come back to it.
float through(Vec3 root, Vec3 a, Vec3 b, Vec3 goal) {
  Vec3 ab = flat(b - a);
  float len2 = ab.x * ab.x + ab.z * ab.z;
  float sr = cross2(ab, flat(root - a));
  if (len2 < 1e-12f || std::fabs(sr) < 1e-9f) return dist2(root, goal);
  float sg = cross2(ab, flat(goal - a));
  Vec3 t = goal;
  if (sr * sg > 0) {
    Vec3 n{-ab.z, 0, ab.x};
    t = goal - n * (2 * sg / len2);
    sg = -sg;
  }
  float k = sr / (sr - sg);
  Vec3 x = root + (t - root) * k;
  float s = dot(flat(x - a), ab) / len2;
  if (s < 0) return dist2(root, a) + dist2(a, t);
  if (s > 1) return dist2(root, b) + dist2(b, t);
  return dist2(root, t);
}

// The boundary of an axis-aligned rectangle measured counter-clockwise from its (-x, -z)
// corner, as the polygons' edges run.
struct Rect {
  float x0, z0, x1, z1;
  float w() const { return x1 - x0; }
  float d() const { return z1 - z0; }
  float perimeter() const { return 2 * (w() + d()); }
  // The perimeter position of a point on the given side (as NavMesh::Link::side).
  float param(int side, Vec3 q) const {
    switch (side) {
      case 3:
        return std::clamp(q.x - x0, 0.0f, w());
      case 0:
        return w() + std::clamp(q.z - z0, 0.0f, d());
      case 2:
        return w() + d() + std::clamp(x1 - q.x, 0.0f, w());
      default:
        return 2 * w() + d() + std::clamp(z1 - q.z, 0.0f, d());
    }
  }
  // The perimeter position where the ray from `from` through `via` (inside or on the
  // rectangle) leaves it; `fallback` when the two points are one.
  float exit_param(Vec3 from, Vec3 via, float fallback) const {
    float dx = via.x - from.x, dz = via.z - from.z;
    constexpr float kTiny = 1e-9f;
    float tx = dx > kTiny ? (x1 - from.x) / dx : dx < -kTiny ? (x0 - from.x) / dx : kInfinity;
    float tz = dz > kTiny ? (z1 - from.z) / dz : dz < -kTiny ? (z0 - from.z) / dz : kInfinity;
    if (tx < tz) {
      float z = std::clamp(from.z + dz * tx, z0, z1);
      return dx > 0 ? w() + (z - z0) : 2 * w() + d() + (z1 - z);
    }
    if (!(tz < kInfinity)) return fallback;
    float x = std::clamp(from.x + dx * tz, x0, x1);
    return dz > 0 ? w() + d() + (x1 - x) : x - x0;
  }
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
};

constexpr float kMinStretch = 1e-5f;  // shorter stretches of an edge are not searched
// Beyond this many nodes the search gives up for the corridor search, which needs less.
constexpr std::size_t kMaxIntervals = 1 << 15;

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
  if (in_sight(*from, *to)) {
    corners.push_back(from->position);
    corners.push_back(to->position);
    return status;
  }
  corridor_.clear();
  if (shortest(*from, *to, corners)) return status;
  corners.clear();
  corridor_.clear();
  if (!corridor_search(*from, *to)) {
    // Same component means connected; a failure here would be a broken mesh.
    corners.push_back(from->position);
    return PathStatus::Partial;
  }
  pull_string(from->position, to->position, corners);
  return status;
}

bool PathQuery::in_sight(const NavPoint& from, const NavPoint& to) {
  const NavMesh& mesh = *mesh_;
  const Vec3 s = from.position;
  const float dx = to.position.x - s.x, dz = to.position.z - s.z;
  constexpr float kTiny = 1e-9f, kNearCorner = 1e-4f;
  int poly = from.poly;
  for (int steps = 0; steps <= mesh.poly_count(); ++steps) {
    corridor_.push_back(poly);
    if (poly == to.poly) return true;
    const Vec3 lo = mesh.poly_min(poly), hi = mesh.poly_max(poly);
    // Where the line leaves the rectangle, as a fraction of the way from `s`.
    const float tx = dx > kTiny ? (hi.x - s.x) / dx : dx < -kTiny ? (lo.x - s.x) / dx : 2.0f;
    const float tz = dz > kTiny ? (hi.z - s.z) / dz : dz < -kTiny ? (lo.z - s.z) / dz : 2.0f;
    const float t = std::min(tx, tz);
    if (t >= 1) return false;  // the end's column, but in another polygon
    int side;
    float along;  // the crossing, along the side it leaves by
    if (tx < tz) {
      side = dx > 0 ? 0 : 1;
      along = s.z + dz * t;
    } else {
      side = dz > 0 ? 2 : 3;
      along = s.x + dx * t;
    }
    int next = NavMesh::kNone;
    const NavMesh::Poly& p = mesh.poly(poly);
    const int first = p.first_edge, last = p.first_edge + p.edge_count - 1;
    for (int e = first; e <= last; ++e) {
      const NavMesh::Edge& edge = mesh.edge(e);
      if (edge.side != side) continue;
      const Vec3 b = mesh.edge(e == last ? first : e + 1).start;
      const float a0 = side < 2 ? edge.start.z : edge.start.x, a1 = side < 2 ? b.z : b.x;
      const float e0 = std::min(a0, a1), e1 = std::max(a0, a1);
      if (along < e0 - kNearCorner || along > e1 + kNearCorner) continue;
      if (along < e0 + kNearCorner || along > e1 - kNearCorner) return false;
      if (edge.to < 0 || edge.back < 0) return false;  // a wall
      next = edge.to;
      break;
    }
    if (next == NavMesh::kNone) return false;
    poly = next;
  }
  return false;
}

bool PathQuery::root_worth(int vertex, float g) {
  if (vertex < 0) return true;
  auto v = static_cast<std::size_t>(vertex);
  if (root_stamp_[v] == root_generation_) {
    if (g > root_g_[v] + 1e-5f) return false;
    root_g_[v] = std::min(root_g_[v], g);
    return true;
  }
  root_stamp_[v] = root_generation_;
  root_g_[v] = g;
  return true;
}

void PathQuery::push(const Interval& node) { intervals_.push_back(node); }

void PathQuery::expand(int index, const NavPoint& to) {
  const NavMesh& mesh = *mesh_;
  const Interval n = intervals_[static_cast<std::size_t>(index)];
  const NavMesh::Poly& poly = mesh.poly(n.poly);
  const Vec3 lo = mesh.poly_min(n.poly), hi = mesh.poly_max(n.poly);
  const Rect rect{lo.x, lo.z, hi.x, hi.z};
  const float perimeter = rect.perimeter();
  const int first = poly.first_edge, count = poly.edge_count;
  const int local = n.entry - first;
  const NavMesh::Edge& entry = mesh.edge(n.entry);
  const NavMesh::Edge& after = mesh.edge(first + (local + 1) % count);
  const Vec3 entry_start = entry.start, entry_end = after.start;
  const float entry_len =
      std::fabs(entry_end.x - entry_start.x) + std::fabs(entry_end.z - entry_start.z);
  const float span = perimeter - entry_len;  // the rest of the boundary, from the entry's end
  const float base = rect.param(after.side, entry_end);
  auto rel = [&](float t) {
    float u = t - base;
    if (u < 0) u += perimeter;
    if (u > span) u = u - span < perimeter - u ? span : 0;
    return u;
  };
  // The stretch of the boundary seen from the root through the interval: [u_right, u_left].
  float u_right = same_xz(n.root, n.right) ? 0 : rel(rect.exit_param(n.root, n.right, base));
  float u_left = same_xz(n.root, n.left) ? span : rel(rect.exit_param(n.root, n.left, base + span));
  if (u_right > u_left) u_right = u_left = 0.5f * (u_right + u_left);

  // The path may turn around an end of the interval only where that end is a corner of the
  // walkable area; elsewhere a path that turns there is never the shortest.
  const bool turn_right = after.corner && same_xz(n.right, entry_end);
  const bool turn_left = entry.corner && same_xz(n.left, entry_start);
  const float g_right = turn_right ? n.g + dist2(n.root, n.right) : 0;
  const float g_left = turn_left ? n.g + dist2(n.root, n.left) : 0;
  const bool right_ok = turn_right && root_worth(after.vertex, g_right);
  const bool left_ok = turn_left && root_worth(entry.vertex, g_left);

  if (n.poly == to.poly) {
    const Vec3 goal = to.position;
    Interval end = n;
    end.goal = true;
    end.parent = index;
    bool seen = turn(n.root, n.right, goal) >= -1e-7f && turn(n.root, n.left, goal) <= 1e-7f;
    if (seen) {
      end.f = n.g + dist2(n.root, goal);
      push(end);
    } else if (turn(n.root, n.left, goal) > 0 && left_ok) {
      end.root = n.left;
      end.root_vertex = entry.vertex;
      end.g = g_left;
      end.f = g_left + dist2(n.left, goal);
      push(end);
    } else if (turn(n.root, n.right, goal) < 0 && right_ok) {
      end.root = n.right;
      end.root_vertex = after.vertex;
      end.g = g_right;
      end.f = g_right + dist2(n.right, goal);
      push(end);
    }
  }

  float u0 = 0;
  const int last = first + count - 1;
  int e = n.entry == last ? first : n.entry + 1;
  for (int k = 1; k < count; ++k, e = e == last ? first : e + 1) {
    const NavMesh::Edge& edge = mesh.edge(e);
    const Vec3 a = edge.start, b = mesh.edge(e == last ? first : e + 1).start;
    const float len = std::fabs(b.x - a.x) + std::fabs(b.z - a.z);
    const float u1 = u0 + len;
    if (u0 >= u_left && !left_ok) break;  // nothing further round is seen or turned to
    // A part of the mesh hanging off this polygon alone is worth entering only for the goal.
    const bool shut = edge.pocket_begin <= edge.pocket_end &&
                      (goal_order_ < edge.pocket_begin || goal_order_ > edge.pocket_end);
    if (edge.to >= 0 && edge.back >= 0 && len > 0 && !shut) {
      auto at = [&](float u) {
        Vec3 p = lerp(a, b, std::clamp((u - u0) / len, 0.0f, 1.0f));
        return p;
      };
      auto emit = [&](float from, float till, Vec3 root, int vertex, float g) {
        if (till - from <= kMinStretch) return;
        // A polygon entered only through this edge leads nowhere else, so unless it holds
        // the goal nothing beyond this edge is worth a node.
        if (edge.to != to.poly && mesh.poly(edge.to).link_count <= 1) return;
        Interval s;
        s.root = root;
        s.root_vertex = vertex;
        s.g = g;
        s.right = at(from);
        s.left = at(till);
        s.poly = edge.to;
        s.entry = edge.back;
        s.parent = index;
        push(s);  // its cost is worked out when it is queued
      };
      emit(std::max(u0, u_right), std::min(u1, u_left), n.root, n.root_vertex, n.g);
      if (right_ok) emit(u0, std::min(u1, u_right), n.right, after.vertex, g_right);
      if (left_ok) emit(std::max(u0, u_left), u1, n.left, entry.vertex, g_left);
    }
    u0 = u1;
  }
}

bool PathQuery::shortest(const NavPoint& from, const NavPoint& to, std::vector<Vec3>& corners) {
  const NavMesh& mesh = *mesh_;
  if (mesh.poly(from.poly).edge_count == 0) return false;
  const auto vertices = static_cast<std::size_t>(mesh.vertex_count());
  if (root_stamp_.size() != vertices) {
    root_stamp_.assign(vertices, 0);
    root_g_.assign(vertices, 0);
    root_generation_ = 0;
  }
  if (++root_generation_ == 0) {
    std::fill(root_stamp_.begin(), root_stamp_.end(), 0);
    root_generation_ = 1;
  }
  intervals_.clear();
  queue_.clear();
  goal_order_ = mesh.poly(to.poly).order;
  // The search starts a hair inside the start polygon, so no edge of it passes through its
  // root.
  Vec3 lo = mesh.poly_min(from.poly), hi = mesh.poly_max(from.poly);
  const float inset_x = std::min(1e-3f, 0.25f * (hi.x - lo.x));
  const float inset_z = std::min(1e-3f, 0.25f * (hi.z - lo.z));
  Vec3 root = from.position;
  root.x = std::clamp(root.x, lo.x + inset_x, hi.x - inset_x);
  root.z = std::clamp(root.z, lo.z + inset_z, hi.z - inset_z);
  const NavMesh::Poly& start = mesh.poly(from.poly);
  for (int e = start.first_edge; e < start.first_edge + start.edge_count; ++e) {
    const NavMesh::Edge& edge = mesh.edge(e);
    if (edge.to < 0 || edge.back < 0) continue;
    const int next = e + 1 == start.first_edge + start.edge_count ? start.first_edge : e + 1;
    Interval s;
    s.root = root;
    s.right = edge.start;
    s.left = mesh.edge(next).start;
    s.poly = edge.to;
    s.entry = edge.back;
    push(s);
  }
  // Nodes get their cost only when they are queued: one handed straight on never needs it.
  // Of nodes that cost the same, the newest goes first: they mostly lie along one straight
  // run towards the goal, which then is followed to its end before anything else is opened.
  auto later = [](const Queued& a, const Queued& b) {
    return a.f > b.f || (a.f == b.f && a.node < b.node);
  };
  auto enqueue = [&](std::size_t from) {
    for (std::size_t i = from; i < intervals_.size(); ++i) {
      Interval& s = intervals_[i];
      if (!s.goal) s.f = s.g + through(s.root, s.right, s.left, to.position);
      queue_.push_back({s.f, static_cast<int>(i)});
      std::push_heap(queue_.begin(), queue_.end(), later);
    }
  };
  enqueue(0);
  int goal = -1;
  while (!queue_.empty()) {
    std::pop_heap(queue_.begin(), queue_.end(), later);
    const int at = queue_.back().node;
    queue_.pop_back();
    const Interval& n = intervals_[static_cast<std::size_t>(at)];
    if (n.goal) {
      goal = at;
      break;
    }
    if (n.root_vertex >= 0 && n.g > root_g_[static_cast<std::size_t>(n.root_vertex)] + 1e-5f) {
      continue;  // a shorter way to this root turned up since
    }
    // A node with a single successor hands it straight on: its cost can only grow, so the
    // queue's order is kept for everything that competes.
    for (int next = at;;) {
      if (intervals_.size() > kMaxIntervals) return false;
      const std::size_t made = intervals_.size();
      expand(next, to);
      if (intervals_.size() == made + 1 && !intervals_.back().goal) {
        next = static_cast<int>(made);
        continue;
      }
      enqueue(made);
      break;
    }
  }
  if (goal < 0) return false;
  // Corners: the end, then every root on the way back that differs from the last one.
  corners.push_back(to.position);
  for (int i = goal; i >= 0; i = intervals_[static_cast<std::size_t>(i)].parent) {
    const Interval& n = intervals_[static_cast<std::size_t>(i)];
    if (n.root_vertex >= 0 && !same_xz(corners.back(), n.root)) corners.push_back(n.root);
    if (corridor_.empty() || corridor_.back() != n.poly) corridor_.push_back(n.poly);
  }
  if (corridor_.back() != from.poly) corridor_.push_back(from.poly);
  if (!same_xz(corners.back(), from.position)) corners.push_back(from.position);
  std::reverse(corners.begin(), corners.end());
  std::reverse(corridor_.begin(), corridor_.end());
  return true;
}

bool PathQuery::corridor_search(const NavPoint& from, const NavPoint& to) {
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
