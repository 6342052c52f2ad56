/*
 * Shows the inventory slots that go with the selected level and can switch on a single slot by
 * name. InventoryManagement reads the level from GameManager, which must exist by then. Both
 * methods only ever switch things on, so slots shown earlier stay visible.
 */
#include "game/core/inventory_pannel_manager.h"

#include <initializer_list>
#include <utility>

#include "game/core/game_manager.h"

namespace game {

engine::Ref<InventoryPannelManager> InventoryPannelManager::Instance;

namespace {

using Slot = engine::Ref<engine::GameObject>;

void switch_on(const Slot& slot) { slot->set_active(true); }

// A slot's mark is its first child.
void switch_on_mark(const Slot& slot) { slot->transform().child(0).game_object().set_active(true); }

// Takes pointers to the members so that the lists hold no copies of the references.
void switch_on_slots(std::initializer_list<const Slot*> slots) {
  for (const Slot* s : slots) switch_on(*s);
}

void switch_on_marks(std::initializer_list<const Slot*> slots) {
  for (const Slot* s : slots) switch_on_mark(*s);
}

}  // namespace

// The first panel to wake stays registered; a later one leaves Instance alone but still works when
// called directly.
void InventoryPannelManager::awake() {
  if (!Instance) Instance = this;
}

// The steps add up, since each higher level also passes the lower tests. Level 4 shows the three
// lamps and the chest box without marks; level 5 shows the same four slots with their marks. Below
// level 3 nothing is switched on.
void InventoryPannelManager::InventoryManagement() {
  const int level = GameManager::Instance->SelectedLevel;
  if (level > 2) switch_on_slots({&Lamp1, &Lamp2, &Lamp3});
  if (level > 3) switch_on_slots({&ChestBox});
  if (level > 4) switch_on_marks({&ChestBox, &Lamp1, &Lamp2, &Lamp3});
  if (level > 5) switch_on_slots({&DiamondRing});
  if (level > 6) switch_on_slots({&mobile, &Laptop});
  if (level > 7) switch_on_slots({&Cashbox});
  // The first four marks are already on from level 5; the new ones are those of the ring, mobile,
  // laptop and cash box.
  if (level > 8)
    switch_on_marks({&ChestBox, &Lamp1, &Lamp2, &Lamp3, &DiamondRing, &mobile, &Laptop, &Cashbox});
  // These two slots get their marks together with the slots themselves, from level 10 on.
  if (level > 9) {
    switch_on_slots({&Lcd, &MicorWave});
    switch_on_marks({&Lcd, &MicorWave});
  }
}

// The name must match exactly, including case: "mobile" finds its slot, "Mobile" does not. An
// unknown name changes nothing, and the slot's mark is left as it is.
void InventoryPannelManager::UpdateInventory(std::string inventoryName) {
  const std::pair<const char*, const Slot*> slots[] = {
      {"Lamp1", &Lamp1},         {"Lamp2", &Lamp2},     {"Lamp3", &Lamp3},
      {"mobile", &mobile},       {"Laptop", &Laptop},   {"DiamondRing", &DiamondRing},
      {"ChestBox", &ChestBox},   {"Cashbox", &Cashbox}, {"Lcd", &Lcd},
      {"MicorWave", &MicorWave},
  };
  for (const auto& [name, slot] : slots) {
    if (inventoryName == name) {
      switch_on(*slot);
      return;
    }
  }
}

// All ten slots are required because the methods above use them without testing for an empty
// reference.
void InventoryPannelManager::describe(engine::TypeBuilder<InventoryPannelManager>& t) {
  t.field("Gdata", &InventoryPannelManager::Gdata)
      .field("Lamp1", &InventoryPannelManager::Lamp1)
      .required()
      .field("Lamp2", &InventoryPannelManager::Lamp2)
      .required()
      .field("Lamp3", &InventoryPannelManager::Lamp3)
      .required()
      .field("mobile", &InventoryPannelManager::mobile)
      .required()
      .field("Laptop", &InventoryPannelManager::Laptop)
      .required()
      .field("DiamondRing", &InventoryPannelManager::DiamondRing)
      .required()
      .field("ChestBox", &InventoryPannelManager::ChestBox)
      .required()
      .field("Cashbox", &InventoryPannelManager::Cashbox)
      .required()
      .field("Lcd", &InventoryPannelManager::Lcd)
      .required()
      .field("MicorWave", &InventoryPannelManager::MicorWave)
      .required()
      .method("InventoryManagement", &InventoryPannelManager::InventoryManagement)
      .method("UpdateInventory", &InventoryPannelManager::UpdateInventory);
}

}  // namespace game
