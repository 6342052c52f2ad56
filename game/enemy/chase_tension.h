// The picture tightens while the clown chases: the active scene's vignette and film grain
// (RenderSettings) rise to `vignette` and `grain` over `rise_time` seconds from the moment it
// starts running at the player, hold while it chases, and fall back to the scene's own values
// over `fall_time` once it gives up. Real time, so the slowed catch still plays at full dread.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/render/render_settings.h"

namespace game {

class ChaseTension : public engine::Behaviour {
 public:
  float vignette = 0.7f;  // at the height of a chase, 0 to 1
  float grain = 0.5f;
  float rise_time = 1.2f;  // seconds from calm to the height
  float fall_time = 4;     // seconds from the height back to calm

  // How far the picture has tightened: 0 calm, 1 the height of a chase (shown in dumps).
  float tension = 0;

  void update() override;
  void on_disable() override;

  static void describe(engine::TypeBuilder<ChaseTension>& t);

 private:
  // Gives the settings back their own values.
  void release();

  engine::Ref<engine::RenderSettings> settings_;
  float calm_vignette_ = 0, calm_grain_ = 0;
};

}  // namespace game
