// Kinematic capsule movement for character controllers: collide-and-slide against the solid
// colliders of a CollisionWorld, climbing steps up to a height and refusing slopes steeper than
// a limit, with a report of which sides touched what.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics/collision_world.h"

namespace engine::physics {

enum CollisionFlags : std::uint8_t {
  CollidedNone = 0,
  CollidedSides = 1,
  CollidedAbove = 2,
  CollidedBelow = 4,
};

struct MoveSettings {
  float step_offset = 0.3f;
  float slope_limit = 45.0f;  // degrees
  float skin_width = 0.01f;
  std::uint32_t layer_mask = kAllLayers;
  ColliderId ignore = kNoCollider;          // the character's own collider
  std::span<const ColliderId> also_ignore;  // colliders that travel with it
  bool was_grounded = false;                // steps are climbed only from the ground
};

struct MoveContact {
  ColliderId collider = kNoCollider;
  Vec3 point;
  Vec3 normal;
  Vec3 move_direction;  // unit direction of the requested move
  float move_length = 0;
};

struct MoveResult {
  Vec3 displacement;  // how far the capsule actually went
  std::uint8_t flags = CollidedNone;
  // One entry per touched collider (its first contact), in the order they were met.
  std::vector<MoveContact> contacts;

  bool collided(CollisionFlags f) const { return (flags & f) != 0; }
};

// Storage a mover reuses from one move to the next.
struct MoveScratch {
  std::vector<ColliderId> candidates;
};

// Moves an upright capsule by `delta`. Overlaps that exist before the move (something moved
// into the character) are resolved first by pushing the capsule out.
MoveResult move_capsule(const CollisionWorld& world, const Capsule& capsule, Vec3 delta,
                        const MoveSettings& settings);
// The same into `result`, reusing its contact list and the scratch: no allocation once they
// have grown to what the level needs.
void move_capsule(const CollisionWorld& world, const Capsule& capsule, Vec3 delta,
                  const MoveSettings& settings, MoveScratch& scratch, MoveResult& result);

}  // namespace engine::physics
