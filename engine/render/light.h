// Lights: directional (along the object's forward, everywhere), point (a sphere of `range`)
// and spot (a cone of `spot_angle` degrees along forward, out to `range`).
#pragma once

#include <cstdint>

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

  // Where the light shines (the object's forward); unused by point lights.
  Vec3 direction() const { return transform().forward(); }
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
};

}  // namespace engine
