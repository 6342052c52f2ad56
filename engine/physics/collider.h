// Collider components (box, sphere, capsule) and the kinematic rigid body. A collider's shape
// is its local centre and size placed by its object's transform, scaled and rotated with it;
// while it is enabled on an active object it lives in the world's PhysicsSystem, which keeps
// it in the broadphase, answers ray casts and raises trigger and collision callbacks.
#pragma once

#include <array>
#include <optional>

#include "engine/core/game_object.h"
#include "engine/physics/collision_world.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;
struct RaycastHit;

class Collider : public Component {
 public:
  Vec3 centre;
  bool is_trigger = false;

  static void describe(TypeBuilder<Collider>& t);

  // The shape in world space, from the transform as it stands now.
  virtual physics::Shape world_shape() const = 0;
  physics::Aabb bounds() const { return physics::bounds(world_shape()); }
  // The body this collider moves with: a Rigidbody on its object or an ancestor, if any.
  Rigidbody* attached_rigidbody() const;
  // This collider alone, as physics sees it: rays starting inside it do not hit it.
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance) const;

  physics::ColliderId physics_id() const { return id_; }

  // The fields the shape is built from besides the transform; physics rebuilds the shape when
  // they differ from the last build.
  using ShapeKey = std::array<float, 8>;
  virtual ShapeKey shape_key() const { return {centre.x, centre.y, centre.z}; }

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class PhysicsSystem;
  physics::ColliderId id_ = physics::kNoCollider;
};

class BoxCollider : public Collider {
 public:
  Vec3 size = Vec3::one();

  static void describe(TypeBuilder<BoxCollider>& t);
  physics::Shape world_shape() const override;
  ShapeKey shape_key() const override {
    return {centre.x, centre.y, centre.z, size.x, size.y, size.z};
  }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  static void describe(TypeBuilder<SphereCollider>& t);
  physics::Shape world_shape() const override;
  ShapeKey shape_key() const override { return {centre.x, centre.y, centre.z, radius}; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // the local axis it runs along: 0 X, 1 Y, 2 Z

  static void describe(TypeBuilder<CapsuleCollider>& t);
  physics::Shape world_shape() const override;
  ShapeKey shape_key() const override {
    return {centre.x, centre.y, centre.z, radius, height, static_cast<float>(direction)};
  }
};

// A kinematic body: it moves only when code or an agent moves its object. What it adds is
// membership: trigger and collision callbacks need a body (or a character controller) on one
// side, and the colliders of one body never report each other.
class Rigidbody : public Component {
 public:
  static void describe(TypeBuilder<Rigidbody>& t);

  Vec3 position() const;
  Quat rotation() const;
  // Kinematic moves: the object goes there now and its colliders follow at once.
  void move_position(Vec3 position);
  void move_rotation(Quat rotation);
  // Average speed over the last fixed step.
  Vec3 velocity() const { return velocity_; }

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  friend class PhysicsSystem;
  Vec3 velocity_;
  Vec3 last_position_;
  bool has_last_ = false;
};

// Pose of a component's object as colliders see it.
physics::Pose pose_of(const Component& c);

}  // namespace engine
