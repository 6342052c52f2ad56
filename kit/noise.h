// Sounds that characters can hear: footsteps, shots, a knife swing. Whoever makes one posts it
// with a position and the radius within which it carries; listeners read the noises of the
// current and the previous frame, so the order of updates within a frame does not matter.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/world.h"

namespace kit {

struct Noise {
  engine::Vec3 position;
  float radius = 0;  // heard by anyone closer than this
  std::int64_t frame = 0;
  engine::Ref<engine::GameObject> source;
};

class Hearing final : public engine::System {
 public:
  static Hearing& of(engine::World& world) { return world.system<Hearing>(); }

  void input(engine::World& world) override;

  // Posts a noise in this frame; non-positive radii are not kept.
  void make_noise(engine::Vec3 position, float radius, engine::GameObject* source);
  // The loudest noise that reaches `listener` among this frame's and the previous frame's,
  // made by `source` (or anyone, when null). Null when none does.
  const Noise* heard(engine::Vec3 listener, const engine::GameObject* source) const;
  const std::vector<Noise>& recent() const { return noises_; }

 private:
  std::vector<Noise> noises_;
  std::int64_t frame_ = 0;
};

// Shorthand for the current world.
void make_noise(engine::Vec3 position, float radius, engine::GameObject* source);

}  // namespace kit
