/*
 * Keeps the collision world in step with the game objects, answers queries on it and turns
 * overlaps into behaviour callbacks. Each registered collider has an entry, indexed by its
 * collider id, that records what was last copied into the collision world, and syncing rebuilds
 * the entries that differ. A fixed step syncs, measures body velocities, finds the touching pairs,
 * compares them with the previous step's pairs and then dispatches the differences. Queries sync
 * first when something may have changed. Ids can be reused, so pairs also carry the colliders'
 * join sequence numbers, which are not. The free functions at the end forward to the current
 * world's system.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <limits>

#include "engine/physics/character_controller.h"

namespace engine {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// A sphere becomes a capsule whose segment has zero length, so one contact routine serves both.
// For a box `out` is left untouched.
bool as_capsule(const physics::Shape& s, physics::Capsule& out) {
  if (auto* c = std::get_if<physics::Capsule>(&s)) {
    out = *c;
    return true;
  }
  if (auto* sp = std::get_if<physics::Sphere>(&s)) {
    out = {sp->centre, sp->centre, sp->radius};
    return true;
  }
  return false;
}

// Where two touching shapes meet, with the normal pointing from `other` towards `self`.
void contact_between(const physics::Shape& self, const physics::Shape& other, Vec3& point,
                     Vec3& normal) {
  physics::Capsule cap;
  if (as_capsule(self, cap)) {
    // The infinite margin makes the gap irrelevant: pairs found through contact_offset may not
    // quite touch and still need a point and a normal.
    auto c = physics::capsule_contact(cap, other, kInf);
    point = c->point;
    normal = c->normal;
    return;
  }
  if (as_capsule(other, cap)) {
    // Here the capsule is `other`, so the contact normal points from `self` towards `other` and
    // has to be turned round.
    auto c = physics::capsule_contact(cap, self, kInf);
    normal = -c->normal;
    point = c->point;
    return;
  }
  // Spheres and capsules have returned above, so both shapes are boxes.
  const auto& a = std::get<physics::Box>(self);
  const auto& b = std::get<physics::Box>(other);
  point = physics::closest_point_on_box(b, a.centre);
  Vec3 d = a.centre - point;
  // For two boxes this is an approximation from the centre of `self`, not a face normal. When that
  // centre is within 1e-6 of the point there is no usable direction, and the line between the
  // centres is used instead.
  normal = d.length_squared() > 1e-12f ? d.normalized() : (a.centre - b.centre).normalized();
}

// What a collider moves with: its Rigidbody, or the character controller that carries it.
const Object* body_of(const Collider& c) {
  // A controller is itself a collider and counts as its own body. Otherwise a Rigidbody takes
  // precedence over a controller, and the nearest active controller, starting at the collider's
  // own object, is the last choice. Null means the collider is static.
  if (dynamic_cast<const CharacterController*>(&c)) return &c;
  if (Rigidbody* body = c.attached_rigidbody()) return body;
  for (const GameObject* go = &c.game_object(); go; go = go->parent()) {
    if (auto* cc = go->get_component<CharacterController>(); cc && cc->is_active_and_enabled()) {
      return cc;
    }
  }
  return nullptr;
}

}  // namespace

Collider* PhysicsSystem::collider(physics::ColliderId id) const {
  return id < entries_.size() ? entries_[id].collider : nullptr;
}

void PhysicsSystem::add(Collider& c) {
  // Adding twice is harmless: a collider that already has an id is left alone.
  if (c.id_ != physics::kNoCollider) return;
  world_ref_ = &c.game_object().world();
  int layer = c.game_object().layer();
  physics::ColliderId id = world_.add(c.world_shape(), layer, c.is_trigger);
  if (entries_.size() <= id) entries_.resize(id + 1);
  Transform& t = c.transform();
  // Head of the linked list of colliders on this transform. The new entry stores the old head as
  // its next link before the head is replaced. The reference points into transform_colliders_, so
  // it would dangle if another first_on call grew that vector before the assignment.
  physics::ColliderId& first = first_on(t);
  entries_[id] = {&c,    &t,    next_sequence_++, body_of(c), t.change_count(), c.shape_key(),
                  first, layer, c.is_trigger};
  first = id;
  t.add_watcher();
  c.id_ = id;
  ++membership_changes_;
  // A controller carries the colliders below it.
  if (dynamic_cast<const CharacterController*>(&c)) bodies_stale_ = true;
}

void PhysicsSystem::remove(Collider& c) {
  physics::ColliderId id = c.id_;
  if (id == physics::kNoCollider) return;
  // Must come before the entry is cleared: dispatch drops pairs whose entry is no longer live, so
  // the exits would be lost.
  end_overlaps_of(id);
  // Contacts have no exit event and are simply forgotten.
  std::erase_if(contacts_, [&](const Pair& p) { return p.a == id || p.b == id; });
  world_.remove(id);
  // Off its transform's list.
  Transform& t = c.transform();
  // Walks the links themselves rather than the entries, so unlinking the head and unlinking a
  // later collider are the same assignment.
  for (physics::ColliderId* link = &first_on(t); *link != physics::kNoCollider;
       link = &entries_[*link].next_on_transform) {
    if (*link == id) {
      *link = entries_[id].next_on_transform;
      break;
    }
  }
  t.remove_watcher();
  // From here on live() rejects queued events that still name this id.
  entries_[id] = {};
  c.id_ = physics::kNoCollider;
  ++membership_changes_;
  if (dynamic_cast<const CharacterController*>(&c)) bodies_stale_ = true;
}

// Fires the exits of every overlap the collider is part of: the ones standing, and the ones
// this step has already found ended but not yet reported.
void PhysicsSystem::end_overlaps_of(physics::ColliderId id) {
  // The pairs are collected and taken off the lists before any callback runs, so a callback that
  // removes colliders does not report the same exit again.
  std::vector<Pair> ended;
  for (const Pair& p : triggers_) {
    if (p.a == id || p.b == id) ended.push_back(p);
  }
  std::erase_if(triggers_, [&](const Pair& p) { return p.a == id || p.b == id; });
  for (Event& e : events_) {
    if (!e.done && e.kind == EventKind::Exit && (e.pair.a == id || e.pair.b == id)) {
      e.done = true;
      ended.push_back(e.pair);
    }
  }
  // Exits then go out in the same pair order as in a normal step.
  std::sort(ended.begin(), ended.end());
  for (const Pair& p : ended) dispatch({EventKind::Exit, p});
}

// Copies shape, layer and trigger flag together, whichever of them changed, so callers need to
// detect only one difference. The body is not refreshed here; refresh_bodies_if_stale does that.
void PhysicsSystem::update_entry(physics::ColliderId id) {
  Entry& e = entries_[id];
  Collider& c = *e.collider;
  world_.set_shape(id, c.world_shape());
  e.transform_changes = e.transform->change_count();
  e.key = c.shape_key();
  e.layer = c.game_object().layer();
  e.trigger = c.is_trigger;
  world_.set_layer(id, e.layer);
  world_.set_trigger(id, e.trigger);
  ++shape_rebuilds_;
}

physics::ColliderId& PhysicsSystem::first_on(const Transform& t) {
  const std::uint32_t index = t.id().index;
  if (index >= transform_colliders_.size()) {
    // Grows to at least double, so rising transform indices do not resize on each call: with 8
    // slots, index 8 gives 16. New slots hold kNoCollider, an empty list. Growth invalidates
    // references returned earlier.
    transform_colliders_.resize(std::max<std::size_t>(index + 1, transform_colliders_.size() * 2),
                                physics::kNoCollider);
  }
  return transform_colliders_[index];
}

void PhysicsSystem::transform_moved(const Transform& t) {
  const std::uint32_t index = t.id().index;
  // An index past the end means no collider was ever listed for it, so there is nothing to update
  // and no reason to grow the table.
  if (index >= transform_colliders_.size()) return;
  const std::uint64_t count = t.change_count();
  for (physics::ColliderId id = transform_colliders_[index]; id != physics::kNoCollider;) {
    const Entry& e = entries_[id];
    const physics::ColliderId next = e.next_on_transform;
    // Equal counts mean the shape was already rebuilt for this move, for example by sync_collider.
    if (e.transform_changes != count) update_entry(id);
    id = next;
  }
}

void PhysicsSystem::sync_collider(Collider& c) {
  if (c.id_ != physics::kNoCollider) update_entry(c.id_);
}

void PhysicsSystem::body_changed(Rigidbody* body, bool enabled) {
  if (enabled) {
    // Enabling twice must not list a body twice, or the second measurement in a step would see no
    // movement and set its velocity to zero.
    if (std::find(bodies_.begin(), bodies_.end(), body) == bodies_.end()) bodies_.push_back(body);
  } else {
    std::erase(bodies_, body);
  }
  // Colliders under it now belong to another body, or to none.
  bodies_stale_ = true;
}

// Bodies are looked up again for all entries, but only after a body or controller changed or the
// hierarchy's change count moved. Reparenting can put a collider under another body without
// touching either component.
void PhysicsSystem::refresh_bodies_if_stale() {
  std::uint64_t hierarchy = world_ref_ ? world_ref_->hierarchy_change_count() : 0;
  if (!bodies_stale_ && hierarchy == synced_hierarchy_changes_) return;
  for (Entry& e : entries_) {
    if (e.collider) e.body = body_of(*e.collider);
  }
  bodies_stale_ = false;
  synced_hierarchy_changes_ = hierarchy;
}

void PhysicsSystem::sync(bool full) {
  refresh_bodies_if_stale();
  // Moved transforms are handled in both kinds of sync; the scan of every entry below is left to
  // the full one.
  if (world_ref_) world_ref_->take_moved_transforms([this](Transform& t) { transform_moved(t); });
  if (full) {
    // Collider fields are plain data: a change to them is found by looking. Layers are looked
    // at only after one changed somewhere, which spares a visit to every collider's object.
    const std::uint64_t layers = world_ref_ ? world_ref_->layer_change_count() : 0;
    const bool check_layers = layers != synced_layer_changes_;
    for (physics::ColliderId id = 0; id < entries_.size(); ++id) {
      const Entry& e = entries_[id];
      if (!e.collider) continue;
      const Collider& c = *e.collider;
      if (c.is_trigger != e.trigger || c.shape_key() != e.key ||
          (check_layers && c.game_object().layer() != e.layer)) {
        update_entry(id);
      }
    }
    synced_layer_changes_ = layers;
  }
  world_.rebuild_if_worthwhile();
  // Only a full sync stamps the frame. If a partial one did, sync_if_stale would skip the field
  // scan for the rest of that frame.
  if (world_ref_ && full) synced_frame_ = world_ref_->time().frame_count;
}

// Goes beyond transforms: edited collider fields and layers are picked up as well.
void PhysicsSystem::sync_transforms() { sync(true); }

// The first query of a frame pays for the full scan; later ones only follow moves, body changes
// and hierarchy changes. A collider field edited after that scan is seen at the next full sync, or
// earlier if its entry is rebuilt for another reason.
void PhysicsSystem::sync_if_stale() {
  if (!world_ref_) return;
  if (synced_frame_ != world_ref_->time().frame_count) {
    sync(true);
  } else if (world_ref_->has_moved_transforms() || bodies_stale_ ||
             synced_hierarchy_changes_ != world_ref_->hierarchy_change_count()) {
    sync(false);
  }
}

void PhysicsSystem::measure_bodies(float dt) {
  for (Rigidbody* body : bodies_) {
    Vec3 p = body->position();
    // Velocity is derived from the distance covered since the last step: 0.1 units in 0.02 s gives
    // 5 units per second. The first measurement has no earlier position and gives zero, as does a
    // zero dt.
    body->velocity_ = body->has_last_ && dt > 0 ? (p - body->last_position_) / dt : Vec3{};
    body->last_position_ = p;
    body->has_last_ = true;
  }
}

// Trigger pairs need a body on one side, contacts one on each. Pairs of two bodies are found
// from the one that joined first, so each pair comes up once.
void PhysicsSystem::find_pairs(std::vector<Pair>& triggers, std::vector<Pair>& contacts) {
  triggers.clear();
  contacts.clear();
  for (physics::ColliderId id = 0; id < entries_.size(); ++id) {
    const Entry& e = entries_[id];
    if (!e.collider || !e.body) continue;
    // The bounds query only proposes candidates; the exact shape test further down decides.
    world_.query_bounds(world_.fat_bounds(id), [&](physics::ColliderId other) {
      if (other == id) return true;
      const Entry& o = entries_[other];
      // Colliders of one body never pair with each other. A static collider is not skipped by the
      // sequence test, because the outer loop passes over it and this is its only chance to be
      // found.
      if (o.body && (o.body == e.body || o.sequence < e.sequence)) return true;
      bool trigger = world_.is_trigger(id) || world_.is_trigger(other);
      // Contacts are between two bodies; a body resting on the static level is no news.
      if (!trigger && !o.body) return true;
      float margin = trigger ? 0.0f : contact_offset;
      if (!physics::overlaps(world_.shape(id), world_.shape(other), margin)) return true;
      Pair p;
      // The lower sequence goes first whichever side found the pair, so sequences 7 and 3 are
      // stored as 3, 7 in each step and can be matched with the previous one.
      if (e.sequence < o.sequence) {
        p = {e.sequence, o.sequence, id, other};
      } else {
        p = {o.sequence, e.sequence, other, id};
      }
      (trigger ? triggers : contacts).push_back(p);
      return true;
    });
  }
  // fixed_step merges these lists with the previous ones and relies on both being sorted.
  std::sort(triggers.begin(), triggers.end());
  std::sort(contacts.begin(), contacts.end());
}

void PhysicsSystem::fixed_step(World& world) {
  world_ref_ = &world;
  sync(true);
  measure_bodies(world.time().fixed_delta_time);
  find_pairs(scratch_triggers_, scratch_contacts_);

  // Walk the old and new trigger pairs together, in pair order: what only the old list has
  // ended, what only the new one has began; every standing overlap gets its stay.
  events_.clear();
  // With old pairs A, B and new pairs B, C the walk queues Exit A, Stay B, Enter C, Stay C. A new
  // overlap therefore gets its first stay in the step in which it enters.
  std::size_t i = 0, j = 0;
  const auto& old_pairs = triggers_;
  const auto& new_pairs = scratch_triggers_;
  while (i < old_pairs.size() || j < new_pairs.size()) {
    if (j == new_pairs.size() || (i < old_pairs.size() && old_pairs[i] < new_pairs[j])) {
      events_.push_back({EventKind::Exit, old_pairs[i++]});
    } else if (i == old_pairs.size() || new_pairs[j] < old_pairs[i]) {
      events_.push_back({EventKind::Enter, new_pairs[j]});
      events_.push_back({EventKind::Stay, new_pairs[j++]});
    } else {
      events_.push_back({EventKind::Stay, new_pairs[j++]});
      ++i;
    }
  }
  // Contacts report only their beginning: a pair that was already in the sorted old list queues
  // nothing.
  std::size_t k = 0;
  for (const Pair& p : scratch_contacts_) {
    while (k < contacts_.size() && contacts_[k] < p) ++k;
    if (k == contacts_.size() || !(contacts_[k] == p)) {
      events_.push_back({EventKind::Collision, p});
    }
  }
  // The swap comes before the callbacks so that colliders removed by a callback are taken out of
  // the current lists, not last step's.
  std::swap(triggers_, scratch_triggers_);
  std::swap(contacts_, scratch_contacts_);
  // Callbacks may end overlaps (deactivating objects); those exits fire at once and mark
  // queued events done, so the loop re-reads the list each time.
  for (std::size_t e = 0; e < events_.size(); ++e) {
    if (events_[e].done) continue;
    // Marked before dispatching, so an exit that is being delivered is not sent again by
    // end_overlaps_of if its callback removes one of the colliders. The event is copied so that no
    // reference into the list is held during callbacks.
    events_[e].done = true;
    Event ev = events_[e];
    dispatch(ev);
  }
  events_.clear();
}

// An id alone is not enough: if a pair recorded id 4 with sequence 9 and the slot now holds
// sequence 12, another collider has taken the id and the event is dropped.
bool PhysicsSystem::live(const Pair& p) const {
  return p.a < entries_.size() && p.b < entries_.size() && entries_[p.a].collider &&
         entries_[p.b].collider && entries_[p.a].sequence == p.first &&
         entries_[p.b].sequence == p.second;
}

void PhysicsSystem::dispatch(const Event& e) {
  if (!live(e.pair)) return;
  // Held as handles and tested again before each call, since an earlier callback may have
  // destroyed either collider.
  Ref<Collider> a = entries_[e.pair.a].collider;
  Ref<Collider> b = entries_[e.pair.b].collider;
  World& world = a->game_object().world();
  Vec3 point, normal;
  if (e.kind == EventKind::Collision) {
    // Computed once, before any callback can move the shapes. The normal points from b towards a,
    // so it is flipped when b is the receiver. For trigger events point and normal stay unused.
    contact_between(world_.shape(e.pair.a), world_.shape(e.pair.b), point, normal);
  }
  // The callbacks go to every behaviour on the collider's object and, for a collider on a
  // child of its body, on the body's object too; disabled behaviours get them as well.
  auto send = [&](const Ref<Collider>& self, const Ref<Collider>& other, bool flip) {
    if (!self || !other) return;
    GameObject* targets[2] = {&self->game_object(), nullptr};
    // When the body sits on the collider's own object, a second target would deliver each callback
    // twice.
    if (Rigidbody* body = self->attached_rigidbody(); body && &body->game_object() != targets[0]) {
      targets[1] = &body->game_object();
    }
    for (GameObject* go : targets) {
      if (!go || !go->active_in_hierarchy()) continue;
      // The behaviours are taken before the first call, as handles: a callback may add or
      // destroy components. Callbacks that dispatch again stack theirs above these.
      const std::size_t base = callback_targets_.size();
      for (const auto& component : go->components()) {
        if (auto* b = dynamic_cast<Behaviour*>(component.get())) callback_targets_.emplace_back(b);
      }
      const std::size_t end = callback_targets_.size();
      // Indices rather than iterators, because a nested dispatch can append to the shared vector
      // and reallocate it.
      for (std::size_t i = base; i < end; ++i) {
        Behaviour* b = callback_targets_[i].get();
        if (!b || !other) continue;
        Collider& o = *other;
        switch (e.kind) {
          case EventKind::Enter:
            world.guarded(b, "OnTriggerEnter", [&] { b->on_trigger_enter(o); });
            break;
          case EventKind::Stay:
            world.guarded(b, "OnTriggerStay", [&] { b->on_trigger_stay(o); });
            break;
          case EventKind::Exit:
            world.guarded(b, "OnTriggerExit", [&] { b->on_trigger_exit(o); });
            break;
          case EventKind::Collision: {
            Collision c{&o, o.attached_rigidbody(), point, flip ? -normal : normal};
            world.guarded(b, "OnCollisionEnter", [&] { b->on_collision_enter(c); });
            break;
          }
        }
      }
      // Drops only this level's handles; those of an outer dispatch lie below `base` and stay
      // valid.
      callback_targets_.resize(base);
    }
  };
  // The collider that joined first hears of the event first.
  send(a, b, false);
  send(b, a, true);
}

std::optional<RaycastHit> PhysicsSystem::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                 std::uint32_t layer_mask, bool hit_triggers) {
  sync_if_stale();
  auto hit = world_.raycast(origin, direction, max_distance, layer_mask, hit_triggers);
  if (!hit) return std::nullopt;
  RaycastHit out;
  out.collider = entries_[hit->collider].collider;
  out.game_object = &out.collider->game_object();
  out.point = hit->hit.point;
  out.normal = hit->hit.normal;
  out.distance = hit->hit.distance;
  return out;
}

std::vector<Collider*> PhysicsSystem::overlap(const physics::Shape& shape, std::uint32_t layer_mask,
                                              bool include_triggers) {
  sync_if_stale();
  auto ids = world_.overlap(shape, layer_mask, include_triggers);
  // Sorted by join order, so results do not depend on the order in which the collision world
  // happens to visit its shapes.
  std::sort(ids.begin(), ids.end(), [&](physics::ColliderId x, physics::ColliderId y) {
    return entries_[x].sequence < entries_[y].sequence;
  });
  std::vector<Collider*> out;
  out.reserve(ids.size());
  for (physics::ColliderId id : ids) out.push_back(entries_[id].collider);
  return out;
}

namespace physics {

// Uses the world's default layer mask and also hits triggers; callers who want otherwise use the
// longer overload.
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance) {
  World* w = World::current();
  if (!w) return std::nullopt;
  return raycast(origin, direction, max_distance, w->layers().default_raycast_mask(), true);
}

std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                  std::uint32_t layer_mask, bool hit_triggers) {
  // Without a current world or a physics system a query finds nothing rather than failing;
  // overlap_sphere does the same with an empty list.
  World* w = World::current();
  if (!w) return std::nullopt;
  auto* system = w->find_system<PhysicsSystem>();
  if (!system) return std::nullopt;
  return system->raycast(origin, direction, max_distance, layer_mask, hit_triggers);
}

std::vector<Collider*> overlap_sphere(Vec3 centre, float radius, std::uint32_t layer_mask,
                                      bool include_triggers) {
  World* w = World::current();
  auto* system = w ? w->find_system<PhysicsSystem>() : nullptr;
  if (!system) return {};
  return system->overlap(Sphere{centre, radius}, layer_mask, include_triggers);
}

std::uint32_t layer_mask(std::initializer_list<std::string_view> names) {
  World* w = World::current();
  // Without a world, names cannot be resolved and the mask is empty, whereas default_raycast_mask
  // falls back to all layers.
  return w ? w->layers().mask(names) : 0;
}

std::uint32_t default_raycast_mask() {
  World* w = World::current();
  return w ? w->layers().default_raycast_mask() : kAllLayers;
}

}  // namespace physics
}  // namespace engine
