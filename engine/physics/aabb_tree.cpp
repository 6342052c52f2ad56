#include "engine/physics/aabb_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::physics {

int AabbTree::allocate() {
  if (free_ == kNull) {
    nodes_.push_back({});
    meta_.push_back({});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int n = free_;
  free_ = meta_[n].parent;
  nodes_[n] = Node{};
  meta_[n] = Meta{};
  return n;
}

void AabbTree::release(int node) {
  meta_[node].parent = free_;
  meta_[node].height = -1;
  nodes_[node].left = nodes_[node].right = kNull;
  free_ = node;
}

int AabbTree::insert(const Aabb& box, std::uint32_t user_data) {
  int leaf = allocate();
  nodes_[leaf].box = box.expanded(margin_);
  meta_[leaf].user = user_data;
  meta_[leaf].height = 0;
  insert_leaf(leaf);
  ++proxies_;
  return leaf;
}

void AabbTree::remove(int proxy) {
  remove_leaf(proxy);
  release(proxy);
  --proxies_;
}

bool AabbTree::move(int proxy, const Aabb& box, Vec3 displacement) {
  Aabb fat = box.expanded(margin_);
  if (nodes_[proxy].box.contains(box)) {
    // Still inside, but a box that shrank a lot (or stopped) would keep a needlessly large fat
    // box; refit those so queries stay tight.
    if (nodes_[proxy].box.surface_area() <= 2.5f * fat.surface_area() + 1e-6f) return false;
  }
  Vec3 size = box.max - box.min;
  auto reach = [&](float d, float extent, float& lo, float& hi) {
    float ahead = std::clamp(2 * d, -(extent + margin_), extent + margin_);
    (ahead < 0 ? lo : hi) += ahead;
  };
  reach(displacement.x, size.x, fat.min.x, fat.max.x);
  reach(displacement.y, size.y, fat.min.y, fat.max.y);
  reach(displacement.z, size.z, fat.min.z, fat.max.z);
  remove_leaf(proxy);
  nodes_[proxy].box = fat;
  insert_leaf(proxy);
  return true;
}

// Branch and bound over the tree for the sibling that adds the least surface area in all:
// the new parent's area plus the growth of every ancestor. A greedy walk down goes wrong when
// one huge box (a floor) sits near the root, since every ancestor of it already contains
// everything and then looks free; the bound search still finds the nearby small sibling.
int AabbTree::best_sibling(const Aabb& box) {
  const float leaf_area = box.surface_area();
  int best = root_;
  float best_cost = Aabb::merge(nodes_[root_].box, box).surface_area();
  // Ordered by the growth of the ancestors if the leaf goes below the node.
  auto later = [](const SearchEntry& a, const SearchEntry& b) { return a.inherited > b.inherited; };
  search_.clear();
  search_.push_back({0, root_});
  while (!search_.empty()) {
    std::pop_heap(search_.begin(), search_.end(), later);
    SearchEntry c = search_.back();
    search_.pop_back();
    const Node& n = nodes_[c.node];
    float merged = Aabb::merge(n.box, box).surface_area();
    float direct = merged + c.inherited;
    if (direct < best_cost) {
      best_cost = direct;
      best = c.node;
    }
    if (n.is_leaf()) continue;
    float inherited = c.inherited + (merged - n.box.surface_area());
    // Any sibling below costs at least the leaf's own area on top of what is inherited.
    if (inherited + leaf_area >= best_cost) continue;
    search_.push_back({inherited, n.left});
    std::push_heap(search_.begin(), search_.end(), later);
    search_.push_back({inherited, n.right});
    std::push_heap(search_.begin(), search_.end(), later);
  }
  return best;
}

void AabbTree::insert_leaf(int leaf) {
  if (root_ == kNull) {
    root_ = leaf;
    meta_[leaf].parent = kNull;
    return;
  }
  const Aabb box = nodes_[leaf].box;
  const int sibling = best_sibling(box);
  int old_parent = meta_[sibling].parent;
  int parent = allocate();
  meta_[parent].parent = old_parent;
  nodes_[parent].box = Aabb::merge(box, nodes_[sibling].box);
  meta_[parent].height = meta_[sibling].height + 1;
  nodes_[parent].left = sibling;
  nodes_[parent].right = leaf;
  meta_[sibling].parent = parent;
  meta_[leaf].parent = parent;
  if (old_parent == kNull) {
    root_ = parent;
  } else if (nodes_[old_parent].left == sibling) {
    nodes_[old_parent].left = parent;
  } else {
    nodes_[old_parent].right = parent;
  }
  refit_upwards(parent);
}

void AabbTree::remove_leaf(int leaf) {
  if (leaf == root_) {
    root_ = kNull;
    return;
  }
  int parent = meta_[leaf].parent;
  int grand = meta_[parent].parent;
  int sibling = nodes_[parent].left == leaf ? nodes_[parent].right : nodes_[parent].left;
  if (grand == kNull) {
    root_ = sibling;
    meta_[sibling].parent = kNull;
    release(parent);
    return;
  }
  if (nodes_[grand].left == parent) {
    nodes_[grand].left = sibling;
  } else {
    nodes_[grand].right = sibling;
  }
  meta_[sibling].parent = grand;
  release(parent);
  refit_upwards(grand);
}

void AabbTree::refit_upwards(int node) {
  while (node != kNull) {
    node = balance(node);
    Node& n = nodes_[node];
    meta_[node].height = 1 + std::max(meta_[n.left].height, meta_[n.right].height);
    n.box = Aabb::merge(nodes_[n.left].box, nodes_[n.right].box);
    node = meta_[node].parent;
  }
}

// If one subtree of `a` is two or more levels taller than the other, lift the taller child
// into a's place; its taller grandchild stays with it and the shorter one moves under `a`.
// Returns the node that now stands where `a` stood.
int AabbTree::balance(int a) {
  Node& na = nodes_[a];
  if (na.is_leaf()) return a;
  int b = na.left, c = na.right;
  int diff = meta_[c].height - meta_[b].height;
  if (diff >= -1 && diff <= 1) return a;
  // `up` is the taller child, `other` the shorter one.
  int up = diff > 1 ? c : b;
  int other = diff > 1 ? b : c;
  Node& nu = nodes_[up];
  int f = nu.left, g = nu.right;
  // Lift `up`.
  int grand = meta_[a].parent;
  meta_[up].parent = grand;
  meta_[a].parent = up;
  if (grand == kNull) {
    root_ = up;
  } else if (nodes_[grand].left == a) {
    nodes_[grand].left = up;
  } else {
    nodes_[grand].right = up;
  }
  int keep = meta_[f].height > meta_[g].height ? f : g;
  int give = keep == f ? g : f;
  nu.left = a;
  nu.right = keep;
  na.left = other;
  na.right = give;
  meta_[give].parent = a;
  meta_[other].parent = a;
  na.box = Aabb::merge(nodes_[other].box, nodes_[give].box);
  meta_[a].height = 1 + std::max(meta_[other].height, meta_[give].height);
  nu.box = Aabb::merge(na.box, nodes_[keep].box);
  meta_[up].height = 1 + std::max(meta_[a].height, meta_[keep].height);
  return up;
}

void AabbTree::rebuild(const std::function<void(int, int)>& moved) {
  if (root_ == kNull) return;
  std::vector<int> leaves;
  leaves.reserve(static_cast<std::size_t>(proxies_));
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
    if (meta_[i].height < 0) continue;
    if (nodes_[i].is_leaf()) {
      leaves.push_back(i);
    } else {
      release(i);
    }
  }
  root_ = build(leaves.data(), leaves.data() + leaves.size(), kNull);

  // Copy the tree out in depth-first order, nearer child first.
  std::vector<Node> nodes;
  std::vector<Meta> meta;
  nodes.reserve(static_cast<std::size_t>(2 * proxies_));
  meta.reserve(static_cast<std::size_t>(2 * proxies_));
  struct Pending {
    int old;
    int parent;  // new index
    bool left;   // which child of the parent it is
  };
  std::vector<Pending> stack{{root_, kNull, false}};
  std::vector<std::pair<int, int>> moves;
  while (!stack.empty()) {
    Pending at = stack.back();
    stack.pop_back();
    int index = static_cast<int>(nodes.size());
    nodes.push_back(nodes_[at.old]);
    meta.push_back(meta_[at.old]);
    meta.back().parent = at.parent;
    if (at.parent != kNull) (at.left ? nodes[at.parent].left : nodes[at.parent].right) = index;
    if (nodes_[at.old].is_leaf()) {
      moves.push_back({at.old, index});
      continue;
    }
    stack.push_back({nodes_[at.old].right, index, false});
    stack.push_back({nodes_[at.old].left, index, true});
  }
  nodes_ = std::move(nodes);
  meta_ = std::move(meta);
  free_ = kNull;
  root_ = 0;
  if (moved) {
    for (auto [from, to] : moves) moved(from, to);
  }
}

// Splits the leaves where a binned estimate of the surface area heuristic is lowest, along
// the axis in which their centres spread the most.
int AabbTree::build(int* first, int* last, int parent) {
  const long count = last - first;
  if (count == 1) {
    meta_[*first].parent = parent;
    return *first;
  }
  auto centre = [&](int n) { return nodes_[n].box.centre(); };
  Aabb spread{centre(*first), centre(*first)};
  for (int* it = first; it != last; ++it) spread = Aabb::merge(spread, {centre(*it), centre(*it)});
  Vec3 size = spread.max - spread.min;
  int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
  int* mid = first + count / 2;
  float extent = size[axis];
  if (extent > 1e-6f) {
    constexpr int kBins = 16;
    struct Bin {
      Aabb box;
      int count = 0;
    };
    Bin bins[kBins];
    auto bin_of = [&](int n) {
      int b = static_cast<int>((centre(n)[axis] - spread.min[axis]) / extent * kBins);
      return std::clamp(b, 0, kBins - 1);
    };
    for (int* it = first; it != last; ++it) {
      Bin& b = bins[bin_of(*it)];
      b.box = b.count == 0 ? nodes_[*it].box : Aabb::merge(b.box, nodes_[*it].box);
      ++b.count;
    }
    // Cost of splitting after bin k: area x count on each side, swept from both ends.
    float right_cost[kBins] = {};
    Aabb acc;
    int acc_count = 0;
    for (int k = kBins - 1; k > 0; --k) {
      if (bins[k].count > 0) {
        acc = acc_count == 0 ? bins[k].box : Aabb::merge(acc, bins[k].box);
        acc_count += bins[k].count;
      }
      right_cost[k] = acc_count == 0 ? 0 : acc.surface_area() * static_cast<float>(acc_count);
    }
    float best = std::numeric_limits<float>::infinity();
    int best_split = -1;
    acc_count = 0;
    for (int k = 0; k + 1 < kBins; ++k) {
      if (bins[k].count > 0) {
        acc = acc_count == 0 ? bins[k].box : Aabb::merge(acc, bins[k].box);
        acc_count += bins[k].count;
      }
      if (acc_count == 0 || acc_count == count) continue;
      float cost = acc.surface_area() * static_cast<float>(acc_count) + right_cost[k + 1];
      if (cost < best) {
        best = cost;
        best_split = k;
      }
    }
    if (best_split >= 0) {
      mid = std::partition(first, last, [&](int n) { return bin_of(n) <= best_split; });
    }
  }
  if (mid == first || mid == last) {
    mid = first + count / 2;
    std::nth_element(first, mid, last,
                     [&](int a, int b) { return centre(a)[axis] < centre(b)[axis]; });
  }
  int node = allocate();
  int left = build(first, mid, node);
  int right = build(mid, last, node);
  Node& n = nodes_[node];
  meta_[node].parent = parent;
  n.left = left;
  n.right = right;
  n.box = Aabb::merge(nodes_[left].box, nodes_[right].box);
  meta_[node].height = 1 + std::max(meta_[left].height, meta_[right].height);
  return node;
}

bool AabbTree::validate(int node, int parent) const {
  const Node& n = nodes_[node];
  const Meta& m = meta_[node];
  if (m.parent != parent || m.height < 0) return false;
  if (n.is_leaf()) return n.right == kNull && m.height == 0;
  if (n.right == kNull) return false;
  if (m.height != 1 + std::max(meta_[n.left].height, meta_[n.right].height)) return false;
  if (!n.box.contains(nodes_[n.left].box) || !n.box.contains(nodes_[n.right].box)) return false;
  return validate(n.left, node) && validate(n.right, node);
}

bool AabbTree::validate() const {
  if (root_ == kNull) return proxies_ == 0;
  int leaves = 0;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (meta_[i].height == 0) ++leaves;
  }
  return leaves == proxies_ && validate(root_, kNull);
}

}  // namespace engine::physics
