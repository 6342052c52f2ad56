/*
 * Keeps a running total of hit points in which damage records its amount and source before any
 * event goes out, so listeners can read both, and death is a latch that blocks healing until
 * revive clears it.
 */
#include "kit/hit_points.h"

#include <algorithm>

namespace kit {

void HitPoints::describe(engine::TypeBuilder<HitPoints>& t) {
  t.field("max_hit_points", &HitPoints::max_hit_points)
      .field("hit_points", &HitPoints::hit_points)
      .field("on_damaged", &HitPoints::on_damaged)
      .field("on_died", &HitPoints::on_died)
      .method("TakeDamage", &HitPoints::TakeDamage)
      .method("revive", &HitPoints::revive);
}

bool HitPoints::take_damage(float amount, engine::GameObject* source) {
  if (!(amount > 0)) return false;  // also refuses NaN
  hit_points -= amount;
  last_damage_ = amount;
  last_source_ = source;
  const bool killed = !dead_ && hit_points <= 0;
  // Set before the events go out, so a listener that deals more damage cannot cause a second
  // death.
  if (killed) dead_ = true;
  on_damaged.invoke();
  if (killed) on_died.invoke();
  return killed;
}

void HitPoints::heal(float amount) {
  if (dead_ || !(amount > 0)) return;
  hit_points = std::min(max_hit_points, hit_points + amount);
}

void HitPoints::revive() {
  dead_ = false;
  hit_points = max_hit_points;
  last_damage_ = 0;
  last_source_ = nullptr;
}

}  // namespace kit
