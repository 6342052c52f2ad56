// The houses' own components and the shipped gameplay scene with its houses: one house awake per
// chosen level, and level content named, tagged and layered as the game's components look for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apps/register_types.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/scene_manager.h"
#include "game/core/game_manager.h"
#include "game/houses/house_script.h"
#include "game/houses/zone_event_script.h"

namespace game {
namespace {

constexpr int kLevels = 7;

std::filesystem::path content_dir() {
  const char* root = std::getenv("CREAK_SOURCE_DIR");
  return std::filesystem::path(root ? root : ".") / "content";
}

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

class GameplaySceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { register_all_types(engine::types()); }

  void SetUp() override {
    for (const auto& p : scenes().open_build(content_dir() / "build.json"))
      ADD_FAILURE() << p.text();
  }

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
  EXPECT_GT(doors, 0);
  EXPECT_GT(ways, 0);
}

}  // namespace
}  // namespace game
