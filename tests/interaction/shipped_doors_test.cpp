// The doors of the shipped houses as the interaction parts see them: each house's doors carry
// nav obstacles under their leaves, a shut door blocks with them and an opened one lets paths
// through, and a door that starts open starts passable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/register_types.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/scene/scene_manager.h"
#include "game/core/game_manager.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/interaction/open_respective_door.h"
#include "tests/support/build_loader.h"
#include "tests/support/test_world.h"

namespace {

std::vector<engine::NavMeshObstacle*> obstacles_of(const game::OpenRespectiveDoor& door) {
  std::vector<engine::NavMeshObstacle*> all;
  for (const auto& leaf : door.Doors)
    for (auto* o : leaf->get_components_in_children<engine::NavMeshObstacle>(true))
      all.push_back(o);
  return all;
}

TEST(ShippedDoors, EveryHousesDoorsBlockWhileShutAndLetThroughOnceOpened) {
  static bool registered = false;
  if (!registered) register_all_types(engine::types());
  registered = true;
  for (int level = 1; level <= 7; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    // The sound manager outlives scenes, not worlds.
    game::Singleton<game::SoundManager>::reset_for_tests();
    creak_test::TestWorld test_world;
    engine::World& world = test_world.world();
    world.create_object("GameManager").add_component<game::GameManager>().SelectedLevel = level;
    engine::SceneManager& scenes = creak_test::load_build(world);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(scenes.load_scene_now("GamePlay"));
    world.frame();
    auto doors = world.find_objects_of_type<game::OpenRespectiveDoor>();
    ASSERT_FALSE(doors.empty());
    for (game::OpenRespectiveDoor* door : doors) {
      SCOPED_TRACE(door->game_object().path());
      auto obstacles = obstacles_of(*door);
      ASSERT_FALSE(obstacles.empty());
      for (auto* o : obstacles) EXPECT_EQ(o->enabled(), door->Open == 0);
      if (door->is_locked()) continue;
      const int was = door->Open;
      door->opendoors();
      EXPECT_NE(door->Open, was);
      for (auto* o : obstacles) EXPECT_EQ(o->enabled(), door->Open == 0);
    }
  }
  game::Singleton<game::SoundManager>::reset_for_tests();
}

}  // namespace
