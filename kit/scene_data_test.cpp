// The kit's player rig and touch controls as scene data (content/kit): they load without a
// problem, and the loaded rig walks, shoots from the HUD's fire button while it is held,
// reloads from its button and takes no input once the HUD canvas is off.
#include <cmath>
#include <cstdlib>

#include "engine/animation/register_types.h"
#include "engine/audio/register_types.h"
#include "engine/core/register_types.h"
#include "engine/input/input.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/register_types.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register_types.h"
#include "engine/render/register_types.h"
#include "engine/scene/scene_test_support.h"
#include "engine/ui/register_types.h"
#include "kit/first_person_controller.h"
#include "kit/hold_button.h"
#include "kit/npc_behaviour.h"
#include "kit/register_types.h"
#include "kit/weapon.h"
#include "kit/weapon_holder.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands in for the level's hook that counts kills.
struct KillCounter : engine::Behaviour {
  int kills = 0;
  void Count() { ++kills; }
  static void describe(engine::TypeBuilder<KillCounter>& t) {
    t.method("Count", &KillCounter::Count);
  }
};

std::string source_file(const std::string& relative) {
  return creak_test::read_file(creak_test::source_dir() / relative);
}

class KitSceneDataTest : public scene_test::SceneDataTest {
 protected:
  void SetUp() override {
    engine::TypeRegistry& r = engine::types();
    engine::core::register_types(r);
    engine::audio::register_types(r);
    engine::animation::register_types(r);
    engine::render::register_types(r);
    engine::ui::register_types(r);
    engine::physics::register_types(r);
    engine::nav::register_types(r);
    kit::register_types(r);
    r.add<KillCounter>("KillCounter");
    write("assets/kit_clips.json", source_file("content/assets/kit_clips.json"));
    write("player_rig.json", source_file("content/kit/player_rig.json"));
    write("touch_controls.json", source_file("content/kit/touch_controls.json"));
    write("s.json", R"({"objects": [
      {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
       "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"name": "Target", "transform": {"position": [0, 1.6, 10]},
       "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
      {"include": "player_rig.json"},
      {"id": "hud", "name": "HUD", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
       "children": [{"include": "touch_controls.json"}]}
    ]})");
  }

  // A finger down at `p`, held for `seconds`, then lifted.
  void hold(engine::Vec2 p, float seconds) {
    in.inject_touches({{7, p}});
    world_.run_frames(static_cast<int>(seconds * 60));
    in.inject_touches({});
    world_.frame();
  }

  engine::Input& in = world_.system<engine::Input>();
};

TEST_F(KitSceneDataTest, TheRigAndItsTouchControlsLoadAndPlay) {
  ASSERT_EQ(load(), std::vector<std::string>{});
  world_.frame();
  auto* rig = world_.find("Player")->get_component<kit::FirstPersonController>();
  auto* holder = world_.find("Head")->get_component<kit::WeaponHolder>();
  ASSERT_TRUE(rig && holder);
  EXPECT_TRUE(rig->controls_live());
  EXPECT_EQ(holder->held(), nullptr);  // both weapons start put away

  in.inject_key("W", true);
  world_.run_frames(30);
  in.inject_key("W", false);
  world_.frame();
  EXPECT_GT(rig->transform().position().z, 0.8f);

  // The gun comes out; the fire button held for half a second shoots at the gun's rate.
  holder->weapon(kit::WeaponSlot::Firearm)->game_object().set_active(true);
  auto* gun = dynamic_cast<kit::Firearm*>(holder->held());
  ASSERT_NE(gun, nullptr);
  const engine::Vec2 fire{1920 - 200, 220};
  hold(fire, 0.5f);
  const int fired = 30 - gun->ammo_in_magazine;
  EXPECT_GE(fired, 4);
  EXPECT_LE(fired, 6);
  EXPECT_EQ(gun->last_hit_object(), world_.find("Target"));
  world_.run_frames(30);
  EXPECT_EQ(gun->ammo_in_magazine, 30 - fired);  // let go: it stops
  EXPECT_EQ(world_.find("Ammo")->get_component<engine::Text>()->text,
            std::to_string(30 - fired) + " / 90");

  hold({1920 - 420, 160}, 0.05f);  // the reload button
  EXPECT_TRUE(gun->reloading);
  world_.run_frames(130);
  EXPECT_EQ(gun->ammo_in_magazine, 30);
  EXPECT_EQ(world_.find("Ammo")->get_component<engine::Text>()->text,
            std::to_string(30) + " / " + std::to_string(90 - fired));

  // A cut-scene switches the HUD off: no shots, no walking.
  world_.find("HUD")->get_component<engine::Canvas>()->set_enabled(false);
  world_.frame();
  const engine::Vec3 at = rig->transform().position();
  holder->FireHeld(true);  // even a press that was bound before stops at the gate
  in.inject_key("W", true);
  world_.run_frames(30);
  in.inject_key("W", false);
  holder->FireHeld(false);
  EXPECT_EQ(gun->ammo_in_magazine, 30);
  EXPECT_LT(engine::distance(rig->transform().position(), at), 1e-3f);
}

TEST_F(KitSceneDataTest, AnNpcFromSceneDataPatrolsItsGroupAndItsDeathCallsTheBoundHook) {
  write("s.json", R"({"objects": [
    {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"name": "Nav", "components": [{"type": "NavMeshSurface", "agent_radius": 0.35, "cell_size": 0.1}]},
    {"id": "level", "name": "Level", "components": [{"type": "KillCounter"}]},
    {"id": "route", "name": "Route", "components": [{"type": "WaypointGroup"}],
     "children": [{"name": "A", "transform": {"position": [3, 0, 12]}},
                  {"name": "B", "transform": {"position": [-3, 0, 12]}}]},
    {"name": "Guard", "transform": {"position": [0, 0, 12], "rotation": [0, 90, 0]},
     "components": [
       {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "centre": [0, 0.9, 0]},
       {"type": "NavMeshAgent", "radius": 0.35},
       {"type": "Animator"},
       {"type": "HitPoints", "max_hit_points": 60, "hit_points": 60},
       {"type": "NpcBehaviour", "waypoints": "@route:WaypointGroup", "sight_range": 0,
        "on_death": [{"target": "@level:KillCounter", "method": "Count"}]}
     ]},
    {"include": "player_rig.json"},
    {"id": "hud", "name": "HUD", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
     "children": [{"include": "touch_controls.json"}]}
  ]})");
  ASSERT_EQ(load(), std::vector<std::string>{});
  auto* npc = world_.find("Guard")->get_component<kit::NpcBehaviour>();
  auto* counter = world_.find("Level")->get_component<KillCounter>();
  world_.run_frames(60);
  EXPECT_EQ(npc->state, kit::NpcState::Patrol);
  EXPECT_LT(npc->transform().position().x, 3);  // under way along the route
  // The player takes the gun and shoots it down: two hits of 34 for its 60 hit points.
  auto* holder = world_.find("Head")->get_component<kit::WeaponHolder>();
  holder->weapon(kit::WeaponSlot::Firearm)->game_object().set_active(true);
  auto* rig = world_.find("Player")->get_component<kit::FirstPersonController>();
  for (int shot = 0; shot < 40 && !npc->is_dead(); ++shot) {
    // Aim straight at it each time, as a player tracking it would.
    const engine::Vec3 to =
        npc->transform().position() + engine::Vec3{0, 1, 0} - rig->eye_position();
    rig->yaw = std::atan2(to.x, to.z) * engine::kRadToDeg;
    rig->pitch = -std::asin(to.y / to.length()) * engine::kRadToDeg;
    world_.frame();
    holder->Fire();
    world_.run_frames(10);
  }
  EXPECT_TRUE(npc->is_dead());
  world_.run_frames(30);
  EXPECT_EQ(counter->kills, 1);
  EXPECT_EQ(npc->state, kit::NpcState::Dead);
}

}  // namespace
