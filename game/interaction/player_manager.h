// On the player: offers the grab button while the player's trigger volume overlaps an item
// whose GrabThingsScript says the player is near it, and takes that item when the button is
// pressed. On the fifth level the press also hands out the gun and ends the level.
#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"

namespace game {

class PlayerManager : public engine::Behaviour {
 public:
  static engine::Ref<PlayerManager> Instance;

  // Items still to take; counts down with each take and is only written to the log.
  std::int32_t grabObj = 0;
  bool GrabObj = false;
  engine::Ref<engine::GameObject> GrabButton;
  engine::Ref<engine::GameObject> FPSGun;
  engine::Ref<engine::GameObject> GrabingObject;

  void awake() override;
  void start() override;
  void on_trigger_stay(engine::Collider& other) override;
  void on_trigger_exit(engine::Collider& other) override;

  void GrabObjects();

  static void describe(engine::TypeBuilder<PlayerManager>& t);
};

}  // namespace game
