/*
 * Runs the inventory panel in a small world without scene files and checks which slots and marks
 * end up on. The fixture builds ten slots, each with one mark as its child, all switched off, and
 * ties each slot to the panel field of the same name through reflection. A test then sets the
 * manager's level or passes a name, calls the panel, and compares the set of names that are on
 * with the expected set. Loops that need an untouched panel call SetUp again for each case.
 */
#include "game/core/inventory_pannel_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/world.h"
#include "game/core/game_manager.h"
#include "game/core/register_types.h"

namespace game {
namespace {

const char* const kSlots[] = {"Lamp1",       "Lamp2",    "Lamp3",   "mobile", "Laptop",
                              "DiamondRing", "ChestBox", "Cashbox", "Lcd",    "MicorWave"};

class InventoryTest : public ::testing::Test {
 protected:
  // Also called from inside tests, so it must work repeatedly in one world. Both static instances
  // are cleared first because the first panel to awake stays registered. Earlier objects remain in
  // the world, but `manager`, `panel` and the slot references move on to the new ones.
  void SetUp() override {
    core::register_types(engine::types());
    GameManager::Instance = nullptr;
    InventoryPannelManager::Instance = nullptr;
    manager = &world.create_object("GameManager").add_component<GameManager>();
    auto& holder = world.create_object("InventoryPannel");
    panel = &holder.add_component<InventoryPannelManager>();
    for (const char* name : kSlots) {
      engine::GameObject& slot = world.create_object(name, &holder.transform());
      world.create_object(std::string(name) + "Mark", &slot.transform()).set_active(false);
      slot.set_active(false);
      slot_ref(name) = slot;
    }
  }

  // Finds the field by its registered name, so one loop over kSlots can fill and read ten separate
  // members. The name must be one that the panel's describe has registered.
  engine::Ref<engine::GameObject>& slot_ref(const std::string& name) {
    auto* info = engine::types().find<InventoryPannelManager>();
    return *static_cast<engine::Ref<engine::GameObject>*>(
        info->field_address(*panel, *info->find_field(name)));
  }

  // Names of the slots that are on, and of the marks ("<slot>Mark") that are on.
  std::set<std::string> switched_on() {
    std::set<std::string> on;
    for (const char* name : kSlots) {
      engine::GameObject& slot = *slot_ref(name);
      if (slot.active_self()) on.insert(name);
      // A mark is judged by its own switch, so it would be listed even while its slot is off.
      if (slot.transform().child(0).game_object().active_self())
        on.insert(std::string(name) + "Mark");
    }
    return on;
  }

  engine::World world;
  GameManager* manager = nullptr;
  InventoryPannelManager* panel = nullptr;
};

struct LevelCase {
  int level;
  std::set<std::string> on;
};

TEST_F(InventoryTest, InventoryManagementSwitchesOnWhatTheLevelUnlocks) {
  const std::set<std::string> lamps = {"Lamp1", "Lamp2", "Lamp3"};
  // Takes the set by value, so each level extends a copy and the smaller sets stay as they were.
  // The sizes grow from 3 lamps to 4, 8, 9, 11, 12, 16 and finally 20 names at level 10.
  auto with = [](std::set<std::string> a, std::initializer_list<std::string> more) {
    a.insert(more);
    return a;
  };
  const auto l4 = with(lamps, {"ChestBox"});
  const auto l5 = with(l4, {"ChestBoxMark", "Lamp1Mark", "Lamp2Mark", "Lamp3Mark"});
  const auto l6 = with(l5, {"DiamondRing"});
  const auto l7 = with(l6, {"mobile", "Laptop"});
  const auto l8 = with(l7, {"Cashbox"});
  const auto l9 = with(l8, {"DiamondRingMark", "mobileMark", "LaptopMark", "CashboxMark"});
  const auto l10 = with(l9, {"Lcd", "MicorWave", "LcdMark", "MicorWaveMark"});
  // Levels 0 to 2 unlock nothing, and 25 gives the same as 10, so the last step has no upper
  // bound.
  const LevelCase cases[] = {{0, {}}, {1, {}}, {2, {}}, {3, lamps}, {4, l4},   {5, l5},
                             {6, l6}, {7, l7}, {8, l8}, {9, l9},    {10, l10}, {25, l10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    SetUp();
    manager->SelectedLevel = c.level;
    panel->InventoryManagement();
    EXPECT_EQ(switched_on(), c.on);
  }
}

TEST_F(InventoryTest, LevelTenSwitchesOnAllTenSlotsAndMarks) {
  manager->SelectedLevel = 10;
  panel->InventoryManagement();
  EXPECT_EQ(switched_on().size(), 20u);
}

TEST_F(InventoryTest, UpdateInventorySwitchesOnOnlyTheExactlyNamedSlot) {
  for (const char* name : kSlots) {
    SCOPED_TRACE(name);
    SetUp();
    panel->UpdateInventory(name);
    EXPECT_EQ(switched_on(), std::set<std::string>{name});
  }
  // Near misses in case, spacing, spelling and length: the field is spelled "MicorWave", so
  // "Microwave" must match nothing.
  for (const char* other : {"lamp1", "LAMP1", "", " Lamp1", "Lamp1 ", "Microwave", "Lamp"}) {
    SCOPED_TRACE(other);
    SetUp();
    panel->UpdateInventory(other);
    EXPECT_TRUE(switched_on().empty());
  }
}

TEST_F(InventoryTest, FirstPanelStaysRegistered) {
  auto& second = world.create_object("Other").add_component<InventoryPannelManager>();
  EXPECT_EQ(InventoryPannelManager::Instance.get(), panel);
  EXPECT_NE(InventoryPannelManager::Instance.get(), &second);
}

TEST_F(InventoryTest, NothingIsEverSwitchedOff) {
  // Level 3 does not unlock Lcd, so finding it on afterwards shows that InventoryManagement leaves
  // other slots alone.
  panel->UpdateInventory("Lcd");
  manager->SelectedLevel = 3;
  panel->InventoryManagement();
  EXPECT_EQ(switched_on(), (std::set<std::string>{"Lamp1", "Lamp2", "Lamp3", "Lcd"}));
}

}  // namespace
}  // namespace game
