#include "platform/desktop/scene_lights.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace platform {

using engine::Light;
using engine::LightType;

std::vector<const Light*> pick_lights(const std::vector<Light*>& lights,
                                      const engine::Bounds& bounds, int layer, std::size_t limit,
                                      std::uint64_t rooms) {
  std::vector<const Light*> out;
  struct Candidate {
    const Light* light;
    float strength;
  };
  std::vector<Candidate> local;
  const std::uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
  for (const Light* light : lights) {
    if ((light->culling_mask() & bit) == 0 || light->intensity() <= 0) continue;
    if (!light->lights_rooms(rooms)) continue;
    if (light->light_type() == LightType::Directional) {
      if (out.size() < limit) out.push_back(light);
      continue;
    }
    engine::Vec3 p = light->transform().position();
    engine::Vec3 nearest = engine::max(bounds.min, engine::min(p, bounds.max));
    float distance = engine::distance(p, nearest);
    float range = light->range();
    if (distance > range) continue;
    float x = range > 0 ? distance / range : 1.0f;
    local.push_back({light, light->intensity() / (1.0f + 25.0f * x * x)});
  }
  std::stable_sort(local.begin(), local.end(),
                   [](const Candidate& a, const Candidate& b) { return a.strength > b.strength; });
  for (const Candidate& c : local) {
    if (out.size() >= limit) break;
    out.push_back(c.light);
  }
  return out;
}

}  // namespace platform
