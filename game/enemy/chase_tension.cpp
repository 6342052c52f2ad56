/*
 * Moves one linear level, tension, towards 1 or 0 by the clown's state, then eases it into a blend
 * from the scene's calm values to the chase values. The calm values are captured when a settings
 * object is first seen and written back when another replaces it or the component is disabled.
 */
#include "game/enemy/chase_tension.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/enemy/enemy_script.h"

namespace game {

void ChaseTension::describe(engine::TypeBuilder<ChaseTension>& t) {
  t.field("vignette", &ChaseTension::vignette)
      .field("grain", &ChaseTension::grain)
      .field("rise_time", &ChaseTension::rise_time)
      .field("fall_time", &ChaseTension::fall_time)
      .field("tension", &ChaseTension::tension);
}

void ChaseTension::update() {
  const EnemyScript* clown = EnemyScript::Instance.get();
  const bool chased =
      clown && clown->is_active_and_enabled() && clown->EnemyAlive &&
      (clown->currentState == EnemyStates::Chasing || clown->currentState == EnemyStates::Catch);
  const float dt = game_object().world().time().unscaled_delta_time;
  if (chased)
    tension = rise_time > 0 ? std::min(1.0f, tension + dt / rise_time) : 1.0f;
  else
    tension = fall_time > 0 ? std::max(0.0f, tension - dt / fall_time) : 0.0f;

  // The settings of the level being played; another level's come with their own calm values.
  engine::RenderSettings* rs = engine::RenderSettings::active(game_object().world());
  if (rs != settings_.get()) {
    // Must come before settings_ changes, because release writes the calm values to the object it
    // still points at.
    release();
    settings_ = rs;
    if (rs) {
      calm_vignette_ = rs->vignette();
      calm_grain_ = rs->grain();
    }
  }
  if (!rs) return;
  // Eased, so the edges close in quickly and settle.
  const float k = tension * tension * (3 - 2 * tension);
  // The max keeps a strong scene from being weakened: calm 0.8 with vignette 0.7 stays at 0.8.
  const float v = std::max(calm_vignette_, calm_vignette_ + (vignette - calm_vignette_) * k);
  const float g = std::max(calm_grain_, calm_grain_ + (grain - calm_grain_) * k);
  if (rs->vignette() != v) rs->set_vignette(v);
  if (rs->grain() != g) rs->set_grain(g);
}

void ChaseTension::on_disable() {
  release();
  // Forgetting the settings makes the next update capture calm values afresh.
  settings_ = {};
  tension = 0;
}

void ChaseTension::release() {
  if (engine::RenderSettings* rs = settings_.get()) {
    rs->set_vignette(calm_vignette_);
    rs->set_grain(calm_grain_);
  }
}

}  // namespace game
