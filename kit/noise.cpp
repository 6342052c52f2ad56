#include "kit/noise.h"

namespace kit {

void Hearing::input(engine::World& world) {
  frame_ = world.time().frame_count;
  // Keep this frame's and the previous frame's noises: a listener that updates before the
  // maker still hears what was made one frame ago.
  std::erase_if(noises_, [&](const Noise& n) { return n.frame < frame_ - 1; });
}

void Hearing::make_noise(engine::Vec3 position, float radius, engine::GameObject* source) {
  if (!(radius > 0)) return;
  engine::World* w = engine::World::current();
  std::int64_t frame = w ? w->time().frame_count : frame_;
  // One noise per source and frame is enough: keep the loudest.
  for (Noise& n : noises_) {
    if (n.frame == frame && n.source.get() == source && source) {
      if (radius > n.radius) {
        n.radius = radius;
        n.position = position;
      }
      return;
    }
  }
  noises_.push_back({position, radius, frame, engine::Ref<engine::GameObject>(source)});
}

const Noise* Hearing::heard(engine::Vec3 listener, const engine::GameObject* source) const {
  const Noise* best = nullptr;
  for (const Noise& n : noises_) {
    if (source && n.source.get() != source) continue;
    if ((n.position - listener).length_squared() > n.radius * n.radius) continue;
    if (!best || n.radius > best->radius) best = &n;
  }
  return best;
}

void make_noise(engine::Vec3 position, float radius, engine::GameObject* source) {
  if (engine::World* w = engine::World::current())
    Hearing::of(*w).make_noise(position, radius, source);
}

}  // namespace kit
