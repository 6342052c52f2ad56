// A scene's look as a whole: the sky material, ambient light and fog. It is a component so a
// scene file carries it like anything else (one per scene, usually on a settings object);
// RenderSettings::active() finds the one of the active scene.
#pragma once

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/light.h"
#include "engine/render/material.h"

namespace engine {

class World;

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings final : public Component {
 public:
  // The sky drawn behind cameras that clear to it. Scripts change the asset itself (its
  // "_Rotation", say): the sky is shared by everything that shows it.
  Material* sky_material() const { return sky_material_.get(); }
  void set_sky_material(Ref<Material> m) { sky_material_ = m; }
  Color ambient_color() const { return ambient_color_; }
  void set_ambient_color(Color c) { ambient_color_ = c; }
  float ambient_intensity() const { return ambient_intensity_; }
  void set_ambient_intensity(float i) { ambient_intensity_ = i < 0 ? 0 : i; }
  // The light that stands for the sun in the sky shader; may be empty.
  Light* sun() const { return sun_.get(); }
  void set_sun(Ref<Light> l) { sun_ = l; }

  bool fog() const { return fog_; }
  void set_fog(bool on) { fog_ = on; }
  Color fog_color() const { return fog_color_; }
  void set_fog_color(Color c) { fog_color_ = c; }
  FogMode fog_mode() const { return fog_mode_; }
  void set_fog_mode(FogMode m) { fog_mode_ = m; }
  float fog_density() const { return fog_density_; }
  void set_fog_density(float d) { fog_density_ = d < 0 ? 0 : d; }
  float fog_start() const { return fog_start_; }
  float fog_end() const { return fog_end_; }
  void set_fog_range(float start, float end);

  // How much of a surface's own colour survives the fog at `distance` from the camera: 1 is
  // clear, 0 all fog. Always 1 with fog off.
  float fog_factor(float distance) const;

  // Screen effects, 0 (none) to 1: a vignette darkening the picture's edges and a film grain.
  // Scripts raise them for tension (a chase) and let them fall again.
  float vignette() const { return std::clamp(vignette_, 0.0f, 1.0f); }
  void set_vignette(float v) { vignette_ = std::clamp(v, 0.0f, 1.0f); }
  float grain() const { return std::clamp(grain_, 0.0f, 1.0f); }
  void set_grain(float g) { grain_ = std::clamp(g, 0.0f, 1.0f); }

  // How far from the camera a directional light's shadows reach (metres): its shadow map
  // covers the view out to there, so a shorter distance gives sharper shadows.
  float shadow_distance() const { return std::max(shadow_distance_, 1.0f); }
  void set_shadow_distance(float d) { shadow_distance_ = std::max(d, 1.0f); }

  // The settings of the active scene, or else the first switched on anywhere; null if none.
  static RenderSettings* active();
  static RenderSettings* active(const World& world);

  static void describe(TypeBuilder<RenderSettings>& t);

 protected:
  void engine_enabled() override;
  void engine_disabled() override;

 private:
  Ref<Material> sky_material_;
  Color ambient_color_{0.21f, 0.23f, 0.26f, 1};
  float ambient_intensity_ = 1;
  float vignette_ = 0;
  float grain_ = 0;
  float shadow_distance_ = 30;
  Ref<Light> sun_;
  bool fog_ = false;
  Color fog_color_{0.5f, 0.5f, 0.5f, 1};
  FogMode fog_mode_ = FogMode::ExponentialSquared;
  float fog_density_ = 0.01f;
  float fog_start_ = 0;
  float fog_end_ = 300;
};

}  // namespace engine
