#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/physics_system.h"

namespace engine {

void CharacterController::describe(TypeBuilder<CharacterController>& t) {
  t.base<Collider>()
      .field("radius", &CharacterController::radius)
      .field("height", &CharacterController::height)
      .field("step_offset", &CharacterController::step_offset)
      .field("slope_limit", &CharacterController::slope_limit)
      .field("skin_width", &CharacterController::skin_width);
}

physics::Shape CharacterController::world_shape() const {
  const Transform& t = transform();
  Vec3 s = t.lossy_scale();
  Vec3 c = t.position() + t.rotation() * scale(s, centre);
  float r = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
  float h = std::max(std::fabs(height) * std::fabs(s.y), 2 * r);
  float half = h * 0.5f - r;
  return physics::Capsule{c - Vec3{0, half, 0}, c + Vec3{0, half, 0}, r};
}

std::uint8_t CharacterController::move(Vec3 motion) {
  World& world = game_object().world();
  PhysicsSystem& physics = PhysicsSystem::of(world);
  physics.sync_if_stale();
  physics::MoveSettings settings;
  settings.step_offset = step_offset;
  settings.slope_limit = slope_limit;
  settings.skin_width = skin_width;
  settings.ignore = physics_id();
  // Colliders carried by the character (on its object or below) never block it.
  refresh_carried(world, physics);
  settings.also_ignore = carried_;
  settings.was_grounded = is_grounded();
  auto capsule = std::get<physics::Capsule>(world_shape());
  physics::move_capsule(physics.collision_world(), capsule, motion, settings, scratch_, result_);
  // Standing still (no motion, all of it blocked, or too little to change a coordinate) is no
  // change to the transform.
  const Vec3 from = transform().position();
  const Vec3 to = from + result_.displacement;
  if (to != from) {
    transform().set_position(to);
    physics.sync_collider(*this);
  }
  flags_ = result_.flags;
  float dt = world.time().delta_time;
  velocity_ = dt > 0 ? (to - from) / dt : Vec3{};
  hits_.clear();
  for (const physics::MoveContact& c : result_.contacts) {
    if (Collider* other = physics.collider(c.collider)) {
      hits_.push_back({other, c.point, c.normal, c.move_direction, c.move_length});
    }
  }
  return flags_;
}

void CharacterController::refresh_carried(const World& world, const PhysicsSystem& physics) {
  // The carried colliders change only when the hierarchy does or a collider joins or leaves
  // physics (added, removed, enabled, disabled, its object activated or deactivated).
  const std::uint64_t hierarchy = world.hierarchy_change_count();
  const std::uint64_t membership = physics.membership_count();
  if (carried_valid_ && hierarchy == carried_hierarchy_ && membership == carried_membership_) {
    return;
  }
  carried_.clear();
  auto gather = [&](auto& self, const GameObject& go) -> void {
    if (!go.active_in_hierarchy()) return;
    for (const auto& component : go.components()) {
      auto* c = dynamic_cast<const Collider*>(component.get());
      if (c && c != this && c->physics_id() != physics::kNoCollider) {
        carried_.push_back(c->physics_id());
      }
    }
    for (const auto& child : go.children()) self(self, *child);
  };
  gather(gather, game_object());
  carried_valid_ = true;
  carried_hierarchy_ = hierarchy;
  carried_membership_ = membership;
}

bool CharacterController::simple_move(Vec3 speed) {
  float dt = game_object().world().time().delta_time;
  // On the ground a small pull down keeps the ground detected; in the air gravity builds up.
  fall_speed_ = is_grounded() ? -1.0f : fall_speed_ + kGravity * dt;
  move({speed.x * dt, fall_speed_ * dt, speed.z * dt});
  return is_grounded();
}

}  // namespace engine
