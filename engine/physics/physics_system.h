// The world's physics: the enabled colliders in a broadphase, ray casts and overlap queries
// on them, and in each fixed step the trigger (enter, stay, exit) and collision (enter)
// callbacks. Colliders join while enabled on an active object; deactivating or destroying one
// ends its overlaps with an exit right away.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision_world.h"

namespace engine {

struct RaycastHit {
  Collider* collider = nullptr;
  GameObject* game_object = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Transform& transform() const { return game_object->transform(); }
  Rigidbody* rigidbody() const { return collider->attached_rigidbody(); }
};

// What a behaviour gets in on_collision_enter: the other side of the contact.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Vec3 point;   // on the other collider's surface
  Vec3 normal;  // from the other collider towards this one
  GameObject& game_object() const { return collider->game_object(); }
  Transform& transform() const { return collider->transform(); }
};

class PhysicsSystem final : public System {
 public:
  // Gap at which two solid colliders count as touching for on_collision_enter (character
  // controllers stop a skin's width short of what they walk into).
  float contact_offset = 0.03f;

  static PhysicsSystem& of(World& world) { return world.system<PhysicsSystem>(); }

  void fixed_step(World& world) override;

  // Brings the shapes of colliders whose transform, fields or layer changed up to date; the
  // others are left alone. Each fixed step does it, and so does every query that follows a
  // transform change, so code never needs to call it by hand. Moved transforms are learnt from
  // the world's list of them, so a query after a move costs what the move touched.
  void sync_transforms();
  // Rebuilds one collider's shape now, whether or not it changed.
  void sync_collider(Collider& c);
  // How many times a collider's shape was rebuilt since the system began: what an untouched
  // level costs per step is visible here.
  std::uint64_t shape_rebuild_count() const { return shape_rebuilds_; }
  // Grows whenever a collider joins or leaves: what caches of the registered colliders (a
  // character controller's list of what it carries) compare against.
  std::uint64_t membership_count() const { return membership_changes_; }

  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                    std::uint32_t layer_mask, bool hit_triggers);
  std::vector<Collider*> overlap(const physics::Shape& shape, std::uint32_t layer_mask,
                                 bool include_triggers);

  physics::CollisionWorld& collision_world() { return world_; }
  Collider* collider(physics::ColliderId id) const;
  int collider_count() const { return world_.size(); }

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class CharacterController;

  struct Entry {
    Collider* collider = nullptr;
    const Transform* transform = nullptr;
    std::uint64_t sequence = 0;    // registration order: fixes the order of callbacks
    const Object* body = nullptr;  // Rigidbody or CharacterController it moves with
    // What the shape in the collision world was built from.
    std::uint64_t transform_changes = 0;
    Collider::ShapeKey key{};
    // The next collider on the same transform.
    physics::ColliderId next_on_transform = physics::kNoCollider;
    int layer = 0;
    bool trigger = false;
  };
  struct Pair {
    std::uint64_t first = 0, second = 0;  // sequences, first < second
    physics::ColliderId a = physics::kNoCollider, b = physics::kNoCollider;
    bool operator<(const Pair& o) const {
      return first != o.first ? first < o.first : second < o.second;
    }
    bool operator==(const Pair& o) const { return first == o.first && second == o.second; }
  };
  enum class EventKind { Exit, Enter, Stay, Collision };
  struct Event {
    EventKind kind;
    Pair pair;
    bool done = false;
  };

  void add(Collider& c);
  void remove(Collider& c);
  // Refreshes the colliders that move with `body` (after a kinematic move).
  void body_changed(Rigidbody* body, bool enabled);
  void update_entry(physics::ColliderId id);
  // Rebuilds the colliders on `t` whose shape predates its latest change.
  void transform_moved(const Transform& t);
  physics::ColliderId& first_on(const Transform& t);
  // Full: also notices changed collider fields and layers (once per frame and per step);
  // otherwise only moved transforms are looked at.
  void sync(bool full);
  void sync_if_stale();
  void refresh_bodies_if_stale();
  void find_pairs(std::vector<Pair>& triggers, std::vector<Pair>& contacts);
  bool live(const Pair& p) const;
  void dispatch(const Event& e);
  void end_overlaps_of(physics::ColliderId id);
  void measure_bodies(float dt);

  World* world_ref_ = nullptr;
  physics::CollisionWorld world_;
  std::vector<Entry> entries_;  // by ColliderId
  std::uint64_t next_sequence_ = 1;
  std::int64_t synced_frame_ = -1;
  std::uint64_t synced_hierarchy_changes_ = 0;
  std::uint64_t synced_layer_changes_ = 0;
  std::uint64_t shape_rebuilds_ = 0;
  std::uint64_t membership_changes_ = 0;
  // By the transform's object index: the first of the colliders on it (a list through
  // Entry::next_on_transform).
  std::vector<physics::ColliderId> transform_colliders_;
  bool bodies_stale_ = false;
  std::vector<Ref<Behaviour>> callback_targets_;  // a stack: callbacks may dispatch again
  std::vector<Pair> triggers_, contacts_;
  std::vector<Pair> scratch_triggers_, scratch_contacts_;
  std::vector<Event> events_;
  std::vector<Rigidbody*> bodies_;
};

namespace physics {

// Nearest hit within max_distance on the default layers (all but "Ignore Raycast"),
// triggers included, in the current world.
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance);
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                  std::uint32_t layer_mask, bool hit_triggers = true);
// Colliders overlapping a sphere, in the order they joined the world.
std::vector<Collider*> overlap_sphere(Vec3 centre, float radius,
                                      std::uint32_t layer_mask = kAllLayers,
                                      bool include_triggers = true);
// Layer masks by the names in the world's layer table (unknown names add nothing).
std::uint32_t layer_mask(std::initializer_list<std::string_view> names);
std::uint32_t default_raycast_mask();

}  // namespace physics
}  // namespace engine
