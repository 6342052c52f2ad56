/*
 * Answers whether a light reaches a point, builds the matrix for a spot light's shadow map and
 * keeps the light listed with the RenderSystem while enabled. Room names become a bit mask on
 * enabling and in set_rooms, so later room tests need only compare bits.
 */
#include "engine/render/light.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

float Light::spot_angle() const { return std::clamp(spot_angle_, 1.0f, 179.0f); }

void Light::set_spot_angle(float degrees) { spot_angle_ = std::clamp(degrees, 1.0f, 179.0f); }

bool Light::reaches(Vec3 point) const {
  if (type_ == LightType::Directional) return true;
  Vec3 d = point - transform().position();
  float dist = d.length();
  if (dist > range()) return false;
  // At the light's own position there is no direction to normalise, so the cone test is skipped.
  if (type_ == LightType::Point || dist < 1e-6f) return true;
  // The full angle is halved: a 30 degree spot accepts directions within 15 degrees, a cosine of
  // at least 0.966.
  float cos_half = std::cos(spot_angle() * 0.5f * kDegToRad);
  return dot(d / dist, direction()) >= cos_half;
}

Mat4 Light::spot_view_projection(float near) const {
  Mat4 view =
      Mat4::rotation(transform().rotation().inverse()) * Mat4::translation(-transform().position());
  // Keeps far beyond near even when the range is 0.
  float far = std::max(range(), near * 2);
  return Mat4::perspective(spot_angle(), 1, near, far) * view;
}

void Light::set_rooms(std::vector<std::string> rooms) {
  rooms_ = std::move(rooms);
  if (auto* rs = game_object().world().find_system<RenderSystem>())
    room_mask_ = rs->room_mask(rooms_);
}

void Light::engine_enabled() {
  auto& rs = game_object().world().system<RenderSystem>();
  room_mask_ = rs.room_mask(rooms_);
  rs.add(*this);
}

void Light::engine_disabled() {
  if (auto* rs = game_object().world().find_system<RenderSystem>()) rs->remove(*this);
}

void Light::describe(TypeBuilder<Light>& t) {
  t.field("light_type", &Light::type_)
      .field("color", &Light::color_)
      .field("intensity", &Light::intensity_)
      .field("range", &Light::range_)
      .field("spot_angle", &Light::spot_angle_)
      .field("shadows", &Light::shadows_)
      .field("culling_mask", &Light::culling_mask_)
      .field("rooms", &Light::rooms_);
}

}  // namespace engine
