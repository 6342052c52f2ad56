// Lights: directional (along the object's forward, everywhere), point (a sphere of `range`)
// and spot (a cone of `spot_angle` degrees along forward, out to `range`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light final : public Component {
 public:
  LightType light_type() const { return type_; }
  void set_light_type(LightType type) { type_ = type; }
  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  float intensity() const { return intensity_ < 0 ? 0 : intensity_; }
  void set_intensity(float i) { intensity_ = i < 0 ? 0 : i; }
  float range() const { return range_ < 0 ? 0 : range_; }
  void set_range(float r) { range_ = r < 0 ? 0 : r; }
  // Full cone angle in degrees, 1 to 179.
  float spot_angle() const;
  void set_spot_angle(float degrees);
  LightShadows shadows() const { return shadows_; }
  void set_shadows(LightShadows s) { shadows_ = s; }
  std::uint32_t culling_mask() const { return static_cast<std::uint32_t>(culling_mask_); }
  void set_culling_mask(std::uint32_t mask) { culling_mask_ = static_cast<int>(mask); }

  // The rooms the light is authored for. A light with rooms reaches only renderers that share
  // one of them (and renderers in no room, the things that move between rooms), so a lamp
  // never lights the floor on the other side of a wall. No rooms: it reaches everything.
  const std::vector<std::string>& rooms() const { return rooms_; }
  void set_rooms(std::vector<std::string> rooms);
  // The rooms as bits of the render system's room table (0: no rooms); set when the light is
  // switched on or its rooms change.
  std::uint64_t room_mask() const { return room_mask_; }
  // Whether this light may shine on a renderer in `renderer_rooms` (a room mask).
  bool lights_rooms(std::uint64_t renderer_rooms) const {
    return room_mask_ == 0 || renderer_rooms == 0 || (room_mask_ & renderer_rooms) != 0;
  }

  // Where the light shines (the object's forward); unused by point lights.
  Vec3 direction() const { return transform().forward(); }
  // For a spot light's shadow map: world to the light's clip space, a square perspective over
  // its cone from `near` out to its range (depth -1 at near, 1 at the range).
  Mat4 spot_view_projection(float near = 0.05f) const;

  // Whether a world point lies within the light's reach (range, and cone for spots).
  bool reaches(Vec3 point) const;

  static void describe(TypeBuilder<Light>& t);

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  LightType type_ = LightType::Point;
  Color color_ = Color::white();
  float intensity_ = 1;
  float range_ = 10;
  float spot_angle_ = 30;
  LightShadows shadows_ = LightShadows::None;
  int culling_mask_ = -1;
  std::vector<std::string> rooms_;
  std::uint64_t room_mask_ = 0;
};

}  // namespace engine
