// Which lights shine on a mesh: the renderer passes a handful per draw, so it keeps every
// directional light and the point and spot lights whose reach touches the mesh's bounds,
// strongest first.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/light.h"
#include "engine/render/primitive_mesh.h"

namespace platform {

// At most `limit` lights of `lights` that can reach `bounds` on `layer` in the rooms `rooms` (a
// room mask, 0 for none): directional lights in their order, then point and spot lights by how
// strongly they reach the bounds' nearest point. A light authored for other rooms is left out.
std::vector<const engine::Light*> pick_lights(const std::vector<engine::Light*>& lights,
                                              const engine::Bounds& bounds, int layer,
                                              std::size_t limit, std::uint64_t rooms = 0);

// The same into storage the caller keeps, so picking for every draw of a frame allocates
// nothing once it has grown.
struct LightPick {
  struct Candidate {
    const engine::Light* light;
    float strength;
  };
  std::vector<const engine::Light*> lights;
  std::vector<Candidate> candidates;
};
void pick_lights(const std::vector<engine::Light*>& lights, const engine::Bounds& bounds, int layer,
                 std::size_t limit, std::uint64_t rooms, LightPick& out);

}  // namespace platform
