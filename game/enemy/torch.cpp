#include "game/enemy/torch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/world.h"
#include "game/enemy/enemy_script.h"

namespace game {

namespace {

// A steady random number from 0 to 1 for each whole step.
float step_random(std::int64_t step, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(step) * 0x9e3779b1u ^ seed * 0x85ebca6bu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return static_cast<float>(h >> 8) / 16777216.0f;
}

// Smooth noise from 0 to 1 along `x`: random values at whole steps, eased in between.
float smooth_noise(double x, std::uint32_t seed) {
  const double base = std::floor(x);
  const auto step = static_cast<std::int64_t>(base);
  float f = static_cast<float>(x - base);
  f = f * f * (3 - 2 * f);
  const float a = step_random(step, seed), b = step_random(step + 1, seed);
  return a + (b - a) * f;
}

}  // namespace

void Torch::describe(engine::TypeBuilder<Torch>& t) {
  t.field("light", &Torch::light)
      .field("on", &Torch::on)
      .field("intensity", &Torch::intensity)
      .field("flicker_distance", &Torch::flicker_distance)
      .field("flicker_speed", &Torch::flicker_speed)
      .field("flicker", &Torch::flicker)
      .method("Toggle", &Torch::Toggle)
      .method("SwitchOn", &Torch::SwitchOn)
      .method("SwitchOff", &Torch::SwitchOff);
}

engine::Light* Torch::target() const {
  if (engine::Light* l = light.get()) return l;
  return get_component<engine::Light>();
}

void Torch::awake() {
  engine::Light* l = target();
  if (l && intensity <= 0) intensity = l->intensity();
  apply();
}

void Torch::Toggle() {
  on = !on;
  apply();
}

void Torch::SwitchOn() {
  on = true;
  apply();
}

void Torch::SwitchOff() {
  on = false;
  apply();
}

void Torch::apply() {
  engine::Light* l = target();
  if (l && l->enabled() != on) l->set_enabled(on);
}

float Torch::brightness(double seconds, float amount) const {
  if (amount <= 0) return 1;
  const double x = seconds * std::max(flicker_speed, 0.0f);
  // A waver that deepens as the clown comes nearer, and a quicker shiver over it.
  float k = 1 - amount * (0.55f * smooth_noise(x, 1) + 0.25f * smooth_noise(x * 2.7, 2));
  // Near enough, the torch dies out for a moment now and then: a tenth of a second or so in
  // every stretch of three changes whose roll comes up under the nearness.
  const double stretch = x / 3;
  const auto which = static_cast<std::int64_t>(std::floor(stretch));
  if (amount > 0.4f && step_random(which, 3) < (amount - 0.4f) * 1.2f &&
      stretch - std::floor(stretch) < 0.45)
    k *= 0.08f;
  return std::clamp(k, 0.0f, 1.0f);
}

void Torch::update() {
  engine::Light* l = target();
  if (!l) return;
  apply();
  flicker = 0;
  if (const EnemyScript* clown = EnemyScript::Instance.get();
      clown && clown->is_active_and_enabled() && clown->EnemyAlive && flicker_distance > 0) {
    const float d = (clown->transform().position() - l->transform().position()).length();
    flicker = std::clamp(1 - d / flicker_distance, 0.0f, 1.0f);
  }
  const float want = intensity * brightness(game_object().world().time().time, flicker);
  if (l->intensity() != want) l->set_intensity(want);
}

}  // namespace game
