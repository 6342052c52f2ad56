/*
 * Pairs a table of shapes, indexed by collider id, with an AABB tree whose leaves carry those ids.
 * Changes go to both together: the entry holds the exact shape and its proxy, the tree a box
 * around it. Queries let the tree pick candidates, then filter by layer and trigger flag and test
 * the exact shape.
 */
#include "engine/physics/collision_world.h"

namespace engine::physics {

ColliderId CollisionWorld::add(const Shape& shape, int layer, bool trigger, std::uint64_t user) {
  ColliderId id;
  // The id freed last is handed out first, so an id kept after remove() may come to name a
  // different collider.
  if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
  } else {
    id = static_cast<ColliderId>(entries_.size());
    entries_.emplace_back();
  }
  Entry& e = entries_[id];
  e.shape = shape;
  e.user = user;
  e.layer = layer;
  e.trigger = trigger;
  e.proxy = tree_.insert(bounds(shape), id);
  ++inserts_since_rebuild_;
  return id;
}

void CollisionWorld::remove(ColliderId id) {
  if (!contains(id)) return;
  tree_.remove(entries_[id].proxy);
  // Clearing the entry puts proxy back to kFreeSlot, which contains() tests; a second remove()
  // then returns early instead of freeing the id twice.
  entries_[id] = Entry{};
  free_ids_.push_back(id);
}

void CollisionWorld::set_shape(ColliderId id, const Shape& shape) {
  Entry& e = entries_[id];
  // Must be read before e.shape is overwritten, as the displacement given to the tree is the shift
  // of the box's centre: from 0..2 to 3..5 it is (5 + 3 - 0 - 2) / 2 = 3.
  Aabb before = bounds(e.shape);
  Aabb now = bounds(shape);
  e.shape = shape;
  // Moves re-insert with the same surface heuristic as inserts and keep the tree good; only new
  // leaves count towards a rebuild.
  tree_.move(e.proxy, now, (now.min + now.max - before.min - before.max) * 0.5f);
}

std::optional<WorldRayHit> CollisionWorld::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                   std::uint32_t layer_mask, bool hit_triggers,
                                                   ColliderId ignore) const {
  Vec3 dir = direction.normalized();
  // Written as a negation so that a NaN distance is rejected along with negative ones.
  if (dir.length_squared() == 0 || !(max_distance >= 0)) return std::nullopt;
  std::optional<WorldRayHit> best;
  tree_.raycast(origin, dir, max_distance, [&](int proxy, float max_t) {
    ColliderId id = tree_.user_data(proxy);
    const Entry& e = entries_[id];
    if (id == ignore || !(layer_mask & layer_bit(e.layer)) || (e.trigger && !hit_triggers)) {
      return max_t;
    }
    auto hit = physics::raycast(e.shape, origin, dir, max_t);
    if (!hit) return max_t;
    // Equal distances keep the collider added first, so ties resolve the same way every run.
    if (best && hit->distance == best->hit.distance && best->collider < id) return max_t;
    best = WorldRayHit{id, *hit};
    return hit->distance;
  });
  return best;
}

std::vector<ColliderId> CollisionWorld::overlap(const Shape& shape, std::uint32_t layer_mask,
                                                bool include_triggers, float margin) const {
  std::vector<ColliderId> out;
  tree_.query(bounds(shape).expanded(margin), [&](int proxy) {
    ColliderId id = tree_.user_data(proxy);
    const Entry& e = entries_[id];
    if ((layer_mask & layer_bit(e.layer)) && (include_triggers || !e.trigger) &&
        overlaps(shape, e.shape, margin)) {
      out.push_back(id);
    }
    return true;
  });
  return out;
}

}  // namespace engine::physics
