// The inventory panel of the gameplay HUD: one slot object per kind of stealable item, each
// with a mark as its first child. Slots and marks are only ever switched on, either all that
// the current level unlocks or one slot by name.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "game/core/game_data.h"

namespace game {

class InventoryPannelManager : public engine::Behaviour {
 public:
  engine::Ref<GameData> Gdata;
  engine::Ref<engine::GameObject> Lamp1;
  engine::Ref<engine::GameObject> Lamp2;
  engine::Ref<engine::GameObject> Lamp3;
  engine::Ref<engine::GameObject> mobile;
  engine::Ref<engine::GameObject> Laptop;
  engine::Ref<engine::GameObject> DiamondRing;
  engine::Ref<engine::GameObject> ChestBox;
  engine::Ref<engine::GameObject> Cashbox;
  engine::Ref<engine::GameObject> Lcd;
  engine::Ref<engine::GameObject> MicorWave;

  static engine::Ref<InventoryPannelManager> Instance;

  void awake() override;

  // Switches on every slot and mark that the game manager's level number has unlocked.
  void InventoryManagement();
  // Switches on the slot whose field name is exactly `inventoryName`; other names do nothing.
  void UpdateInventory(std::string inventoryName);

  static void describe(engine::TypeBuilder<InventoryPannelManager>& t);
};

}  // namespace game
