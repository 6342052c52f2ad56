// The character controller: an upright capsule collider that code moves with move(delta),
// sliding along solid colliders, climbing steps up to step_offset, refusing slopes steeper than
// slope_limit, and reporting which sides touched something and what.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/character_motion.h"
#include "engine/physics/collider.h"

namespace engine {

// One collider met during the last move.
struct ControllerHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;
  Vec3 move_direction;
  float move_length = 0;
};

class CharacterController : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  float step_offset = 0.3f;
  float slope_limit = 45.0f;  // degrees
  float skin_width = 0.01f;

  static constexpr float kGravity = -9.81f;

  static void describe(TypeBuilder<CharacterController>& t);
  // Always upright, whatever the object's rotation; radius scales with the larger of the
  // object's x and z scale, height with its y scale.
  physics::Shape world_shape() const override;
  ShapeKey shape_key() const override { return {centre.x, centre.y, centre.z, radius, height}; }

  // Moves by `motion` (world units) against the solid colliders on every layer; returns the
  // collision flags (physics::CollidedSides, CollidedAbove, CollidedBelow).
  std::uint8_t move(Vec3 motion);
  // Moves at `speed` (units per second, y ignored) for this frame with gravity; returns
  // whether it stands on the ground afterwards.
  bool simple_move(Vec3 speed);

  bool is_grounded() const { return (flags_ & physics::CollidedBelow) != 0; }
  std::uint8_t collision_flags() const { return flags_; }
  // Speed of the last move (its displacement over the frame time).
  Vec3 velocity() const { return velocity_; }
  const std::vector<ControllerHit>& hits() const { return hits_; }

 private:
  void refresh_carried(const World& world, const PhysicsSystem& physics);

  std::uint8_t flags_ = physics::CollidedNone;
  Vec3 velocity_;
  float fall_speed_ = 0;
  std::vector<ControllerHit> hits_;
  // Kept between moves so a steady frame allocates nothing. The carried colliders are
  // gathered again only when the counts they were gathered at have moved.
  std::vector<physics::ColliderId> carried_;
  std::uint64_t carried_hierarchy_ = 0;
  std::uint64_t carried_membership_ = 0;
  bool carried_valid_ = false;
  physics::MoveScratch scratch_;
  physics::MoveResult result_;
};

}  // namespace engine
