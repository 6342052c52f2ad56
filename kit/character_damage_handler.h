// Per-frame damage handling of a character: while its hit points are at or below zero it
// writes "levelFailedHandler" to the log and raises on_out_of_hit_points, every frame, so a
// listener bound in scene data (one that acts once) hears of it even if it arrives late.
// Which characters carry this handler is up to the scene.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "kit/hit_points.h"

namespace kit {

class CharacterDamageHandler : public engine::Behaviour {
 public:
  // The hit points to watch; empty: the HitPoints on this object.
  engine::Ref<HitPoints> hit_points;
  // Raised in every frame in which the hit points are at or below zero.
  engine::Event on_out_of_hit_points;

  static void describe(engine::TypeBuilder<CharacterDamageHandler>& t);

  void update() override;

 private:
  HitPoints* watched() const;
};

}  // namespace kit
