/*
 * Ties collider and rigidbody components to the world's PhysicsSystem. Enabling a component
 * registers it there and disabling it takes it out again. Collision shapes are not stored here:
 * each collider builds its shape on request from its transform and its own fields, so a shape
 * reflects the transform at the time of the call. Rigidbody moves are likewise written straight to
 * the transform.
 */
#include "engine/physics/collider.h"

#include "engine/core/world.h"
#include "engine/physics/physics_system.h"

namespace engine {

physics::Pose pose_of(const Component& c) {
  const Transform& t = c.transform();
  return {t.position(), t.rotation(), t.lossy_scale()};
}

// ---- Collider -------------------------------------------------------------------------------

void Collider::describe(TypeBuilder<Collider>& t) {
  t.field("centre", &Collider::centre).field("is_trigger", &Collider::is_trigger);
}

// Searches from the collider's own object up through its parents, and the nearest active body
// wins. A disabled body does not end the search, so one further up can still be found.
Rigidbody* Collider::attached_rigidbody() const {
  for (const GameObject* go = &game_object(); go; go = go->parent()) {
    if (auto* body = go->get_component<Rigidbody>(); body && body->is_active_and_enabled()) {
      return body;
    }
  }
  return nullptr;
}

std::optional<RaycastHit> Collider::raycast(Vec3 origin, Vec3 direction, float max_distance) const {
  // Normalising keeps max_distance and the reported distance in world units, whatever the length
  // of the direction passed in. A zero direction counts as a miss.
  Vec3 dir = direction.normalized();
  if (dir.length_squared() == 0) return std::nullopt;
  // Tests this collider's freshly built shape alone, without going through the collision world, so
  // other colliders in the way are not considered.
  auto hit = physics::raycast(world_shape(), origin, dir, max_distance);
  if (!hit) return std::nullopt;
  RaycastHit out;
  out.collider = const_cast<Collider*>(this);
  out.game_object = &game_object();
  out.point = hit->point;
  out.normal = hit->normal;
  out.distance = hit->distance;
  return out;
}

void Collider::engine_enabled() { PhysicsSystem::of(game_object().world()).add(*this); }

void Collider::engine_disabled() {
  // Unlike enabling, this uses a lookup that may return null, in which case there is nothing to
  // leave.
  if (auto* system = game_object().world().find_system<PhysicsSystem>()) system->remove(*this);
}

// ---- shapes ---------------------------------------------------------------------------------

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  t.base<Collider>().field("size", &BoxCollider::size);
}

physics::Shape BoxCollider::world_shape() const {
  return physics::make_box(pose_of(*this), centre, size);
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  t.base<Collider>().field("radius", &SphereCollider::radius);
}

physics::Shape SphereCollider::world_shape() const {
  return physics::make_sphere(pose_of(*this), centre, radius);
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  t.base<Collider>()
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}

physics::Shape CapsuleCollider::world_shape() const {
  return physics::make_capsule(pose_of(*this), centre, radius, height, direction);
}

// ---- Rigidbody ------------------------------------------------------------------------------

void Rigidbody::describe(TypeBuilder<Rigidbody>&) {}

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::move_position(Vec3 position) {
  // The transform's change is seen by the next query or step; nothing to push from here.
  transform().set_position(position);
}

void Rigidbody::move_rotation(Quat rotation) { transform().set_rotation(rotation); }

void Rigidbody::engine_enabled() {
  // Motion state from before a disable is dropped, so a body that is enabled again starts with
  // zero velocity.
  has_last_ = false;
  velocity_ = {};
  PhysicsSystem::of(game_object().world()).body_changed(this, true);
}

void Rigidbody::engine_disabled() {
  if (auto* system = game_object().world().find_system<PhysicsSystem>()) {
    system->body_changed(this, false);
  }
}

}  // namespace engine
