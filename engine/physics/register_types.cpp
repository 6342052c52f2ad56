/*
 * Adds the physics component types to the registry it is given, each under a string equal to its
 * class name, and touches no state besides that registry.
 */
#include "engine/physics/register_types.h"

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"

namespace engine::physics {

void register_types(TypeRegistry& registry) {
  registry.add<Collider>("Collider");
  registry.add<BoxCollider>("BoxCollider");
  registry.add<SphereCollider>("SphereCollider");
  registry.add<CapsuleCollider>("CapsuleCollider");
  registry.add<Rigidbody>("Rigidbody");
  registry.add<CharacterController>("CharacterController");
}

}  // namespace engine::physics
