// The player's torch: a spot light carried on the head camera that the player switches on and
// off (the HUD's torch button calls Toggle; its key shortcut is T on the desktop). While the
// clown is near, the torch flickers, the worse the nearer it comes, and at the closest it dies
// for a moment now and then, so the dark closes in just when the player needs to see.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/render/light.h"

namespace game {

class Torch : public engine::Behaviour {
 public:
  // The torch's light; empty: the Light on this object.
  engine::Ref<engine::Light> light;
  // Whether it shines; the light is switched to match.
  bool on = true;
  // Its steady brightness; 0 takes the light's own when the torch wakes.
  float intensity = 0;
  // The clown nearer than this (units, from the light) makes it flicker.
  float flicker_distance = 12;
  // How fast the brightness wavers, in changes per second.
  float flicker_speed = 14;

  // How badly it flickers this frame: 0 steady, 1 with the clown at the torch (shown in dumps).
  float flicker = 0;

  void Toggle();
  void SwitchOn();
  void SwitchOff();

  // The brightness the torch gives at `seconds` of game time with flicker `amount` (0 to 1), as
  // a share of its steady brightness.
  float brightness(double seconds, float amount) const;

  void awake() override;
  void update() override;

  static void describe(engine::TypeBuilder<Torch>& t);

 private:
  engine::Light* target() const;
  void apply();
};

}  // namespace game
