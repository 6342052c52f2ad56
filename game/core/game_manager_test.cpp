/*
 * Checks that one manager survives scene changes with its level number, that further ones
 * disappear at the end of the frame, and that a destroyed one can be replaced. The tests hold
 * managers that may vanish in a Ref, which turns false once its object is gone.
 */
#include "game/core/game_manager.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/core/register_types.h"

namespace game {
namespace {

class GameManagerTest : public ::testing::Test {
 protected:
  // The static Instance carries over between tests, so each starts with it empty.
  void SetUp() override {
    core::register_types(engine::types());
    GameManager::Instance = nullptr;
  }

  // awake runs inside add_component, so Instance is already decided when the level is assigned.
  GameManager& add_manager(engine::Scene& scene, const char* name, int level) {
    engine::GameObject& go = world.create_object(name, nullptr, &scene);
    auto& manager = go.add_component<GameManager>();
    manager.SelectedLevel = level;
    return manager;
  }

  engine::World world;
};

TEST_F(GameManagerTest, FirstManagerPersistsAndLaterScenesCopyRemovesItself) {
  engine::Scene& menu = world.create_scene("MainMenu", 1);
  world.set_active_scene(menu);
  GameManager& first = add_manager(menu, "GameManager", 0);
  first.SelectedLevel = 3;
  EXPECT_EQ(GameManager::Instance.get(), &first);
  // The move to the persistent scene is what lets the manager outlive the unloading of the menu
  // below.
  EXPECT_EQ(first.game_object().scene(), &world.persistent_scene());

  // Entering the menu again: the old scene goes, a fresh copy of it comes with its own manager.
  world.unload_scene(menu);
  engine::Scene& again = world.create_scene("MainMenu", 1);
  world.set_active_scene(again);
  engine::Ref<GameManager> copy = add_manager(again, "GameManager", 0);
  world.frame();

  EXPECT_FALSE(copy);
  ASSERT_EQ(GameManager::Instance.get(), &first);
  // The copy came with level 0, so a 3 shows that the first manager's state was kept.
  EXPECT_EQ(GameManager::Instance->SelectedLevel, 3);
}

TEST_F(GameManagerTest, OfTwoInOneSceneOnlyTheFirstCreatedRemains) {
  engine::Scene& scene = world.active_scene();
  engine::Ref<GameManager> a = add_manager(scene, "A", 1);
  engine::Ref<GameManager> b = add_manager(scene, "B", 2);
  EXPECT_TRUE(b);  // removal waits for the end of the frame
  world.frame();
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(GameManager::Instance, a);
  EXPECT_EQ(world.find_objects_of_type<GameManager>().size(), 1u);
}

TEST_F(GameManagerTest, DestroyedManagerLeavesRoomForTheNextOne) {
  engine::Ref<GameManager> a = add_manager(world.active_scene(), "A", 1);
  // Destruction takes effect in the frame that follows; only then does Instance test false and let
  // B register.
  world.destroy(a->game_object());
  world.frame();
  engine::Ref<GameManager> b = add_manager(world.active_scene(), "B", 2);
  EXPECT_EQ(GameManager::Instance, b);
}

}  // namespace
}  // namespace game
