// Dynamic AABB tree: the broadphase under every collider query. Leaves hold fattened boxes so
// that small moves need no tree change; inserts pick the sibling that grows the tree's surface
// least and rotations keep it height-balanced, so ray and box queries cost about log n.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/physics/geometry.h"

namespace engine::physics {

class AabbTree {
 public:
  static constexpr int kNull = -1;

  explicit AabbTree(float margin = 0.1f) : margin_(margin) {}

  // Returns a proxy id that stays valid until `remove`.
  int insert(const Aabb& box, std::uint32_t user_data);
  void remove(int proxy);
  // Refits the proxy to `box`; the tree changes only when `box` leaves the fat bounds (returns
  // true then). `displacement` is how far the box went since its last move: the new fat box
  // reaches ahead by twice that (at most the box's own size), so a steadily moving proxy is
  // re-inserted every few moves rather than every one.
  bool move(int proxy, const Aabb& box, Vec3 displacement = {});

  const Aabb& fat_bounds(int proxy) const { return nodes_[proxy].box; }
  std::uint32_t user_data(int proxy) const { return meta_[proxy].user; }
  int proxy_count() const { return proxies_; }
  int height() const { return root_ == kNull ? 0 : meta_[root_].height; }

  // Calls visit(proxy) for every proxy whose fat box overlaps `box`; visit returns false to stop.
  template <class F>
  void query(const Aabb& box, F&& visit) const;

  // Calls visit(proxy, max_distance) for proxies whose fat box the ray enters within the
  // current max distance, nearest boxes first. visit returns the new max distance (the hit
  // distance to clip the ray, or the old max to go on); a negative value stops the query.
  // `direction` must be unit length.
  template <class F>
  void raycast(Vec3 origin, Vec3 direction, float max_distance, F&& visit) const;

  // Rebuilds the whole tree top-down with the surface area heuristic. Incremental inserts make a
  // good tree; a rebuild after loading many proxies at once makes a better one. The nodes are
  // laid out again in depth-first order, so a subtree sits together in memory: proxies get new
  // ids, and moved(old_id, new_id) hears of each.
  void rebuild(const std::function<void(int, int)>& moved);

  // Checks links, heights and bounds; returns false on the first broken invariant.
  // (Height balance is kept by inserts and removes; a rebuild trades it for area.)
  bool validate() const;

 private:
  // What queries walk, kept apart from the bookkeeping so two nodes share a cache line.
  struct Node {
    Aabb box;
    int left = kNull;
    int right = kNull;
    bool is_leaf() const { return left == kNull; }
  };
  struct Meta {
    int parent = kNull;  // next free node while on the free list
    int height = 0;      // -1 while free
    std::uint32_t user = 0;
  };

  int allocate();
  void release(int node);
  int best_sibling(const Aabb& box);
  void insert_leaf(int leaf);
  void remove_leaf(int leaf);
  int balance(int a);
  void refit_upwards(int node);
  int build(int* first, int* last, int parent);
  bool validate(int node, int parent) const;

  std::vector<Node> nodes_;
  std::vector<Meta> meta_;
  int root_ = kNull;
  int free_ = kNull;
  int proxies_ = 0;
  float margin_;
  struct SearchEntry {
    float inherited;
    int node;
  };
  std::vector<SearchEntry> search_;
};

template <class F>
void AabbTree::query(const Aabb& box, F&& visit) const {
  if (root_ == kNull) return;
  int small[64];
  std::vector<int> big;
  int top = 0;
  small[top++] = root_;
  while (top > 0 || !big.empty()) {
    int n;
    if (!big.empty()) {
      n = big.back();
      big.pop_back();
    } else {
      n = small[--top];
    }
    const Node& node = nodes_[n];
    if (!node.box.overlaps(box)) continue;
    if (node.is_leaf()) {
      if (!visit(n)) return;
      continue;
    }
    for (int c : {node.left, node.right}) {
      if (top < 64) {
        small[top++] = c;
      } else {
        big.push_back(c);
      }
    }
  }
}

namespace detail {

// Slab test against a box for a ray given by its origin and inverse direction. Rays along an
// axis get the branchy variant: a zero direction makes 0 * inf = NaN for origins on a face.
struct RaySlabs {
  Vec3 origin;
  Vec3 inv;
  bool axis_parallel = false;

  RaySlabs(Vec3 o, Vec3 dir) : origin(o), inv(safe_inverse(dir)) {
    axis_parallel = dir.x == 0 || dir.y == 0 || dir.z == 0;
  }

  bool enters(const Aabb& b, float max_t, float& enter) const {
    if (axis_parallel) {
      auto t = physics::raycast(b, origin, inv, max_t);
      if (!t) return false;
      enter = *t;
      return true;
    }
    float tx0 = (b.min.x - origin.x) * inv.x, tx1 = (b.max.x - origin.x) * inv.x;
    float ty0 = (b.min.y - origin.y) * inv.y, ty1 = (b.max.y - origin.y) * inv.y;
    float tz0 = (b.min.z - origin.z) * inv.z, tz1 = (b.max.z - origin.z) * inv.z;
    float t0 = std::max(std::max(std::min(tx0, tx1), std::min(ty0, ty1)),
                        std::max(std::min(tz0, tz1), 0.0f));
    float t1 = std::min(std::min(std::max(tx0, tx1), std::max(ty0, ty1)),
                        std::min(std::max(tz0, tz1), max_t));
    enter = t0;
    return t0 <= t1;
  }
};

}  // namespace detail

template <class F>
void AabbTree::raycast(Vec3 origin, Vec3 direction, float max_distance, F&& visit) const {
  if (root_ == kNull) return;
  const detail::RaySlabs ray(origin, direction);
  struct Entry {
    int node;
    float enter;
  };
  // Heights stay near 1.44 log2 n and each level leaves at most one entry behind, so a small
  // fixed stack covers every real tree; a vector takes over past it.
  Entry small[64];
  std::vector<Entry> big;
  int top = 0;
  auto push = [&](int node, float enter) {
    if (top < 64) {
      small[top++] = {node, enter};
    } else {
      big.push_back({node, enter});
    }
  };
  float enter = 0;
  if (!ray.enters(nodes_[root_].box, max_distance, enter)) return;
  push(root_, enter);
  while (top > 0 || !big.empty()) {
    Entry e;
    if (!big.empty()) {
      e = big.back();
      big.pop_back();
    } else {
      e = small[--top];
    }
    if (e.enter > max_distance) continue;
    const Node& node = nodes_[e.node];
    if (node.is_leaf()) {
      float next = visit(e.node, max_distance);
      if (next < 0) return;
      max_distance = std::min(max_distance, next);
      continue;
    }
    float tl = 0, tr = 0;
    bool hl = ray.enters(nodes_[node.left].box, max_distance, tl);
    bool hr = ray.enters(nodes_[node.right].box, max_distance, tr);
    if (hl && hr) {
      // Push the farther child first so the nearer one is visited first and clips the ray.
      if (tl <= tr) {
        push(node.right, tr);
        push(node.left, tl);
      } else {
        push(node.left, tl);
        push(node.right, tr);
      }
    } else if (hl) {
      push(node.left, tl);
    } else if (hr) {
      push(node.right, tr);
    }
  }
}

}  // namespace engine::physics
