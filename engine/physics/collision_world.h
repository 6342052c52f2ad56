// The set of world-space collision shapes with their layer and trigger flag, indexed by a
// dynamic AABB tree. Ray casts, overlap queries and character moves run against it; the
// collider components keep their shapes here up to date.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/physics/aabb_tree.h"
#include "engine/physics/geometry.h"

namespace engine::physics {

using ColliderId = std::uint32_t;
inline constexpr ColliderId kNoCollider = ~ColliderId{0};
inline constexpr std::uint32_t kAllLayers = ~std::uint32_t{0};
inline constexpr int kLayerCount = 32;

constexpr std::uint32_t layer_bit(int layer) {
  return layer >= 0 && layer < kLayerCount ? std::uint32_t{1} << layer : 0;
}

struct WorldRayHit {
  ColliderId collider = kNoCollider;
  RayHit hit;
};

class CollisionWorld {
 public:
  explicit CollisionWorld(float fat_margin = 0.1f) : tree_(fat_margin) {}

  // `user` is any value the owner wants back from queries (the component system keeps its
  // collider's index there).
  ColliderId add(const Shape& shape, int layer, bool trigger, std::uint64_t user = 0);
  void remove(ColliderId id);
  bool contains(ColliderId id) const {
    return id < entries_.size() && entries_[id].proxy != kFreeSlot;
  }

  void set_shape(ColliderId id, const Shape& shape);
  void set_layer(ColliderId id, int layer) { entries_[id].layer = layer; }
  void set_trigger(ColliderId id, bool trigger) { entries_[id].trigger = trigger; }

  const Shape& shape(ColliderId id) const { return entries_[id].shape; }
  int layer(ColliderId id) const { return entries_[id].layer; }
  bool is_trigger(ColliderId id) const { return entries_[id].trigger; }
  std::uint64_t user(ColliderId id) const { return entries_[id].user; }
  const Aabb& fat_bounds(ColliderId id) const { return tree_.fat_bounds(entries_[id].proxy); }
  int size() const { return tree_.proxy_count(); }
  // Rebuilds the broadphase in one go; worth it after adding a whole scene.
  void rebuild() {
    tree_.rebuild([this](int, int to) { entries_[tree_.user_data(to)].proxy = to; });
    inserts_since_rebuild_ = 0;
  }
  // Rebuilds once the leaves inserted since the last rebuild add up to a good part of the tree
  // (a scene just loaded): incremental inserts make a good tree, a top-down build a better one.
  bool rebuild_if_worthwhile() {
    if (inserts_since_rebuild_ < 32 || inserts_since_rebuild_ * 4 < tree_.proxy_count())
      return false;
    rebuild();
    return true;
  }
  const AabbTree& tree() const { return tree_; }

  // Nearest hit within max_distance on a layer in `layer_mask`. Rays that start inside a shape
  // pass through it. `direction` need not be unit length (zero never hits).
  std::optional<WorldRayHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                     std::uint32_t layer_mask = kAllLayers,
                                     bool hit_triggers = true,
                                     ColliderId ignore = kNoCollider) const;

  // Every collider (in `layer_mask`, triggers when asked) overlapping `shape` within `margin`.
  std::vector<ColliderId> overlap(const Shape& shape, std::uint32_t layer_mask = kAllLayers,
                                  bool include_triggers = true, float margin = 0) const;

  // Calls visit(id) for colliders whose fat bounds overlap `box`; visit returns false to stop.
  template <class F>
  void query_bounds(const Aabb& box, F&& visit) const {
    tree_.query(box, [&](int proxy) { return visit(tree_.user_data(proxy)); });
  }

 private:
  static constexpr int kFreeSlot = -2;
  struct Entry {
    Shape shape;
    std::uint64_t user = 0;
    int proxy = kFreeSlot;
    int layer = 0;
    bool trigger = false;
  };

  AabbTree tree_;
  std::vector<Entry> entries_;
  std::vector<ColliderId> free_ids_;
  int inserts_since_rebuild_ = 0;
};

}  // namespace engine::physics
