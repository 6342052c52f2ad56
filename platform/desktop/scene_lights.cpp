/*
 * Chooses the lights for one draw in a single pass: culled, dark and wrong-room lights drop out,
 * directional ones go straight to the result, and the others are scored, sorted and used to fill
 * the places left under the limit. The returning overload runs the same code on a temporary
 * LightPick.
 */
#include "platform/desktop/scene_lights.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace platform {

using engine::Light;
using engine::LightType;

std::vector<const Light*> pick_lights(const std::vector<Light*>& lights,
                                      const engine::Bounds& bounds, int layer, std::size_t limit,
                                      std::uint64_t rooms) {
  LightPick pick;
  pick_lights(lights, bounds, layer, limit, rooms, pick);
  return std::move(pick.lights);
}

void pick_lights(const std::vector<Light*>& lights, const engine::Bounds& bounds, int layer,
                 std::size_t limit, std::uint64_t rooms, LightPick& pick) {
  auto& out = pick.lights;
  auto& local = pick.candidates;
  out.clear();
  local.clear();
  // A layer outside 0 to 31 gives an empty mask and so no lights; shifting by it would be
  // undefined.
  const std::uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
  for (const Light* light : lights) {
    if ((light->culling_mask() & bit) == 0 || light->intensity() <= 0) continue;
    if (!light->lights_rooms(rooms)) continue;
    if (light->light_type() == LightType::Directional) {
      if (out.size() < limit) out.push_back(light);
      continue;
    }
    engine::Vec3 p = light->transform().position();
    // Clamping the light's position to the box gives the box's nearest point, or the light's own
    // position when it is inside.
    engine::Vec3 nearest = engine::max(bounds.min, engine::min(p, bounds.max));
    float distance = engine::distance(p, nearest);
    float range = light->range();
    if (distance > range) continue;
    float x = range > 0 ? distance / range : 1.0f;
    // Halfway through its range a light of intensity 1 scores 1 / 7.25, about 0.14, the same
    // falloff the mesh shader uses there.
    local.push_back({light, light->intensity() / (1.0f + 25.0f * x * x)});
  }
  // Strongest first; equals keep their order (insertion sort: a handful, and no buffer).
  for (std::size_t i = 1; i < local.size(); ++i)
    for (std::size_t k = i; k > 0 && local[k - 1].strength < local[k].strength; --k)
      std::swap(local[k - 1], local[k]);
  for (const LightPick::Candidate& c : local) {
    if (out.size() >= limit) break;
    out.push_back(c.light);
  }
}

}  // namespace platform
