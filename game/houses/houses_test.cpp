// The houses' own components and the shipped gameplay scene with its houses: one house awake per
// chosen level, and level content named, tagged and layered as the game's components look for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apps/register_types.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/path_query.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_manager.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/enemy/enemy_script.h"
#include "game/houses/house_script.h"
#include "game/houses/zone_event_script.h"
#include "kit/hit_points.h"
#include "kit/npc_behaviour.h"
#include "kit/waypoint_group.h"
#include "tests/support/build_loader.h"
#include "tests/support/source_tree.h"

namespace game {
namespace {

constexpr int kLevels = 7;

using creak_test::content_dir;

// ---- the zone ----

class ZoneTest : public ::testing::Test {
 protected:
  engine::GameObject& zone(bool once) {
    engine::GameObject& go = world_.create_object("zone");
    auto& box = go.add_component<engine::BoxCollider>();
    box.size = {2, 2, 2};
    box.is_trigger = true;
    auto& z = go.add_component<ZoneEventScript>();
    z.Once = once;
    z.OnEnter.add_listener([this] { ++fired_; });
    engine::PhysicsSystem::of(world_).sync_collider(box);
    return go;
  }
  // A body with a collider on a child, as characters carry them, put at `x`.
  engine::GameObject& body(const std::string& tag) {
    engine::GameObject& go = world_.create_object(tag);
    go.set_tag(tag);
    go.add_component<engine::Rigidbody>();
    engine::GameObject& shape = world_.create_object("shape", &go.transform());
    shape.add_component<engine::SphereCollider>().radius = 0.3f;
    go.transform().set_position({-5, 0, 0});
    return go;
  }
  void place(engine::GameObject& go, float x) {
    go.transform().set_position({x, 0, 0});
    world_.frame();
    world_.frame();
  }

  engine::World world_{std::make_unique<engine::FixedStepClock>(0.02)};
  int fired_ = 0;
};

TEST_F(ZoneTest, GoesOffForItsTagOnlyAndOnceUnlessToldOtherwise) {
  struct Case {
    bool once;
    const char* tag;
    int entries;
    int expected;
  };
  const Case cases[] = {{true, "Player", 2, 1}, {false, "Player", 2, 2}, {true, "Enemy", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.once ? " once" : " every time"));
    fired_ = 0;
    engine::GameObject& z = zone(c.once);
    engine::GameObject& b = body(c.tag);
    for (int i = 0; i < c.entries; ++i) {
      place(b, 0);
      place(b, -5);
    }
    EXPECT_EQ(fired_, c.expected);
    world_.destroy_immediate(b);
    world_.destroy_immediate(z);
  }
}

TEST_F(ZoneTest, AnotherTagIsChosenInData) {
  engine::GameObject& z = zone(true);
  z.get_component<ZoneEventScript>()->TriggerTag = "Enemy";
  place(body("Player"), 0);
  EXPECT_EQ(fired_, 0);
  place(body("Enemy"), 0);
  EXPECT_EQ(fired_, 1);
}

// ---- the shipped gameplay scene ----

template <class Fn>
void for_each_below(engine::GameObject& root, const Fn& fn) {
  for (auto& child : root.children()) {
    fn(*child);
    for_each_below(*child, fn);
  }
}

class GameplaySceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { register_all_types(engine::types()); }

  void SetUp() override { creak_test::load_build(world_); }

  // Loads the gameplay scene as the game does once a level has been chosen.
  void load(int level) {
    // The game manager outlives scene changes: the first one of the run carries the level.
    if (!GameManager::Instance) world_.create_object("GameManager").add_component<GameManager>();
    GameManager::Instance->SelectedLevel = level;
    ASSERT_TRUE(scenes().load_scene_now("GamePlay"));
    for (const auto& p : scenes().last_problems()) ADD_FAILURE() << p.text();
  }

  std::vector<engine::GameObject*> houses() {
    std::vector<engine::GameObject*> out;
    world_.for_each_object(
        [&](engine::GameObject& o) {
          if (o.get_component<HouseScript>()) out.push_back(&o);
        },
        true);
    return out;
  }

  engine::SceneManager& scenes() { return engine::SceneManager::of(world_); }

  engine::World world_{std::make_unique<engine::FixedStepClock>(1.0 / 60)};
};

TEST_F(GameplaySceneTest, OnlyTheChosenLevelsHouseIsAwake) {
  for (int level = 1; level <= kLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    load(level);
    auto all = houses();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kLevels));
    for (engine::GameObject* h : all) {
      const int own = h->get_component<HouseScript>()->Level;
      EXPECT_EQ(h->active_in_hierarchy(), own == level) << h->name();
      EXPECT_EQ(h->name(), "Level" + std::to_string(own));
    }
    world_.frame();
  }
}

// The probe, the doors and the enemies recognise level content by exact name, tag and layer.
TEST_F(GameplaySceneTest, NamedContentCarriesTheTagAndLayerItIsKnownBy) {
  load(1);
  const int interactable = world_.layers().layer("Interactable");
  ASSERT_GE(interactable, 0);
  const std::map<std::string, std::string> tag_of_name = {
      {"Doll", "Usable"},   {"Bear", "Usable"},        {"Ammo_AK47", "Usable"},
      {"Pickup", "Usable"}, {"Lever", "Interactable"}, {"sleeping bag", "Interactable"}};
  std::map<std::string, int> seen;
  int doors = 0, ways = 0;
  world_.for_each_object(
      [&](engine::GameObject& o) {
        auto it = tag_of_name.find(o.name());
        if (it != tag_of_name.end()) {
          ++seen[o.name()];
          EXPECT_EQ(o.tag(), it->second) << o.name();
          EXPECT_EQ(o.layer(), interactable) << o.name();
        }
        if (o.compare_tag("door")) {
          ++doors;
          EXPECT_EQ(o.layer(), interactable) << "door " << o.name();
        }
        if (o.compare_tag("Way")) ++ways;
      },
      true);
  for (const char* name : {"Doll", "Bear", "Lever", "sleeping bag"})
    EXPECT_GE(seen[name], 1) << name;
  // What the lever switches on: the cottage light, off until then, and a bulb it paints.
  engine::GameObject* light = scenes().find_by_id("l1_CoffageLight");
  engine::GameObject* bulb = scenes().find_by_id("l1_LightBulb");
  ASSERT_TRUE(light && bulb);
  EXPECT_FALSE(light->active_self());
  EXPECT_NE(light->get_component<engine::Light>(), nullptr);
  EXPECT_NE(bulb->get_component<engine::MeshRenderer>(), nullptr);
  EXPECT_GT(doors, 0);
  EXPECT_GT(ways, 0);
}

// Each level's record lines up with its house: parallel arrays of one length, every reference
// inside the chosen house, and everything the orchestrator switches on authored switched off.
TEST_F(GameplaySceneTest, EachRecordLinesUpWithItsHouse) {
  for (int level = 1; level <= kLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    load(level);
    ASSERT_TRUE(GamePlayHandler::SharedInstance);
    GamePlayHandler& handler = *GamePlayHandler::SharedInstance;
    ASSERT_EQ(handler.GameLevel.size(), static_cast<std::size_t>(kLevels));
    const LevelSetting& r = handler.GameLevel[level - 1];
    engine::GameObject* house = world_.find("Level" + std::to_string(level));
    ASSERT_NE(house, nullptr);
    auto inside = [&](const engine::GameObject& o) {
      for (const engine::GameObject* p = &o; p; p = p->parent())
        if (p == house) return true;
      return false;
    };
    ASSERT_TRUE(r.PlayerPos);
    EXPECT_TRUE(inside(r.PlayerPos->game_object()));
    EXPECT_GE(r.LevelTime, 600.0f);
    EXPECT_FALSE(r.ObjectiveTasks.empty());
    ASSERT_EQ(r.EnemyPosition.size(), r.Enemies.size());
    ASSERT_EQ(r.WayPoints.size(), r.Enemies.size());
    for (std::size_t i = 0; i < r.Enemies.size(); ++i) {
      ASSERT_TRUE(r.Enemies[i] && r.EnemyPosition[i] && r.WayPoints[i]);
      EXPECT_FALSE(r.Enemies[i]->active_self());
      EXPECT_TRUE(inside(*r.Enemies[i]));
      EXPECT_NE(r.Enemies[i]->get_component<kit::NpcBehaviour>(), nullptr);
      EXPECT_NE(r.Enemies[i]->get_component<kit::HitPoints>(), nullptr);
      auto* route = r.WayPoints[i]->get_component<kit::WaypointGroup>();
      ASSERT_NE(route, nullptr);
      EXPECT_GE(route->point_count(), 2);
    }
    // The clown's route: "Way" points that only exist while the clown is out.
    ASSERT_TRUE(r.SpecialEnemyPos && r.SpecialEnemyWay);
    EXPECT_FALSE(r.SpecialEnemyWay->active_self());
    EXPECT_GE(r.SpecialEnemyWay->transform().child_count(), 2);
    for (auto& way : r.SpecialEnemyWay->children()) EXPECT_TRUE(way->compare_tag("Way"));
    EXPECT_FALSE(r.itemsToSteal.empty());
    for (const auto& item : r.itemsToSteal) {
      ASSERT_TRUE(item);
      EXPECT_FALSE(item->active_self()) << item->name();
      EXPECT_TRUE(inside(*item)) << item->name();
    }
    for (const auto& i : r.interactables) {
      ASSERT_TRUE(i);
      EXPECT_FALSE(i->active_self()) << i->name();
    }
    for (const auto* rig : {&r.CutCams, &r.EndCam}) {
      if (!*rig) continue;
      EXPECT_FALSE((*rig)->active_self());
      EXPECT_NE((*rig)->get_component<engine::Camera>(), nullptr);
    }
    // With no other camera on, the player's camera draws the level once play starts.
    EXPECT_EQ(!r.CutCams, level == 5);
  }
}

// Every place a level's rules send the player to can be walked to from the start, with the
// doors standing open as the player opens them.
TEST_F(GameplaySceneTest, EverythingALevelAsksForCanBeWalkedTo) {
  for (int level = 1; level <= kLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    load(level);
    const LevelSetting& r = GamePlayHandler::SharedInstance->GameLevel[level - 1];
    engine::GameObject* house = world_.find("Level" + std::to_string(level));
    ASSERT_NE(house, nullptr);
    // Door leaves out of the way, as once the player has swung them open.
    for_each_below(*house, [](engine::GameObject& o) {
      if (o.get_component<engine::NavMeshObstacle>()) o.set_active(false);
    });
    auto* surface = house->get_component<engine::NavMeshSurface>();
    ASSERT_NE(surface, nullptr);
    surface->bake();
    auto mesh = surface->nav_mesh();
    ASSERT_TRUE(mesh);
    std::vector<engine::GameObject*> goals;
    for (const auto& item : r.itemsToSteal) goals.push_back(item.get());
    for_each_below(*house, [&](engine::GameObject& o) {
      static const char* kGoals[] = {"Lever",  "sleeping bag", "Strongbox", "FirstEnter",
                                     "Marker", "FirstCatch",   "Trap"};
      for (const char* g : kGoals)
        if (o.name() == g || o.name().find(g) != std::string::npos) goals.push_back(&o);
    });
    const engine::Vec3 start = r.PlayerPos->position();
    engine::nav::PathQuery query(*mesh);
    std::vector<engine::Vec3> corners;
    for (engine::GameObject* goal : goals) {
      const engine::Vec3 at = goal->transform().position();
      // A goal on furniture lies off the walkable area: the walk then ends at the nearest
      // point it can reach, which must be within an arm's and a probe's reach of it.
      ASSERT_NE(query.find_path(start, at, corners), engine::nav::PathStatus::Failed)
          << goal->name();
      ASSERT_FALSE(corners.empty());
      const engine::Vec3 end = corners.back();
      const float dx = end.x - at.x, dz = end.z - at.z;
      EXPECT_LT(std::sqrt(dx * dx + dz * dz), 2.0f)
          << goal->name() << " of " << level << " ends at " << end.x << "," << end.y << ","
          << end.z;
      EXPECT_LT(std::abs(at.y - end.y), 2.5f) << goal->name() << " of " << level;
    }
  }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The clown's house is won by luring the clown onto the furnace: the trap there ends it before
// it reaches a player who waits at the back of the furnace room.
TEST_F(GameplaySceneTest, TheFurnaceTrapEndsTheClown) {
  load(7);
  GamePlayHandler& handler = *GamePlayHandler::SharedInstance;
  engine::GameObject* house = world_.find("Level7");
  ASSERT_NE(house, nullptr);
  const engine::Vec3 origin = house->transform().position();
  handler.Player->transform().set_position(origin + engine::Vec3{10, 0, 13.3f});
  handler.Player->set_active(true);
  handler.SpecialEnemyActivation();
  engine::GameObject& clown = *handler.SpecialEnemy;
  clown.transform().set_position(origin + engine::Vec3{3.7f, 0, 7.6f});
  auto* enemy = clown.get_component<EnemyScript>();
  ASSERT_NE(enemy, nullptr);
  int frames = 0;
  while (enemy->EnemyAlive && frames < 60 * 10) {
    world_.frame();
    ++frames;
  }
  EXPECT_FALSE(enemy->EnemyAlive) << "the clown never met the trap";
  EXPECT_GT(frames, 10) << "the clown started on the trap";
  EXPECT_FALSE(enemy->UpdateCheck) << "the clown caught the player first";
  const engine::Vec3 at = clown.transform().position() - origin;
  EXPECT_GT(at.x, 4.0f) << "stopped outside the furnace room at " << at.x << "," << at.z
                        << " state " << static_cast<int>(enemy->currentState);
}

}  // namespace
}  // namespace game
