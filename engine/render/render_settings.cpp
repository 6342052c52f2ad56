/*
 * Turns a distance into the share of a surface's colour that fog leaves, and finds the settings in
 * force for a world. A component puts itself on its world's RenderSystem when enabled and takes
 * itself off when disabled. Both forms of active() end in that system's choice, and give null when
 * there is no world or no render system.
 */
#include "engine/render/render_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

void RenderSettings::set_fog_range(float start, float end) {
  fog_start_ = start;
  fog_end_ = end;
}

float RenderSettings::fog_factor(float distance) const {
  if (!fog_) return 1;
  float d = std::max(0.0f, distance);
  switch (fog_mode_) {
    case FogMode::Linear:
      // An empty or reversed range would divide by zero or turn the ramp round, so fog becomes a
      // step at the start distance.
      if (fog_end_ <= fog_start_) return d < fog_start_ ? 1.0f : 0.0f;
      // For a range of 10 to 20, distance 15 gives (20 - 15) / 10 = 0.5.
      return std::clamp((fog_end_ - d) / (fog_end_ - fog_start_), 0.0f, 1.0f);
    case FogMode::Exponential:
      return std::exp(-fog_density_ * d);
    case FogMode::ExponentialSquared: {
      float x = fog_density_ * d;
      return std::exp(-x * x);
    }
  }
  return 1;
}

RenderSettings* RenderSettings::active() {
  World* w = World::current();
  return w ? active(*w) : nullptr;
}

RenderSettings* RenderSettings::active(const World& world) {
  auto* rs = world.find_system<RenderSystem>();
  return rs ? rs->active_settings() : nullptr;
}

void RenderSettings::engine_enabled() { game_object().world().system<RenderSystem>().add(*this); }

void RenderSettings::engine_disabled() {
  if (auto* rs = game_object().world().find_system<RenderSystem>()) rs->remove(*this);
}

void RenderSettings::describe(TypeBuilder<RenderSettings>& t) {
  t.field("sky_material", &RenderSettings::sky_material_)
      .field("ambient_color", &RenderSettings::ambient_color_)
      .field("ambient_intensity", &RenderSettings::ambient_intensity_)
      .field("sun", &RenderSettings::sun_)
      .field("fog", &RenderSettings::fog_)
      .field("fog_color", &RenderSettings::fog_color_)
      .field("fog_mode", &RenderSettings::fog_mode_)
      .field("fog_density", &RenderSettings::fog_density_)
      .field("fog_start", &RenderSettings::fog_start_)
      .field("fog_end", &RenderSettings::fog_end_)
      .field("vignette", &RenderSettings::vignette_)
      .field("grain", &RenderSettings::grain_)
      .field("shadow_distance", &RenderSettings::shadow_distance_);
}

}  // namespace engine
