// Test helpers for the kit: a world at 60 frames a second with a floor, builders for walls,
// the player rig (with its touch controls on a canvas), weapons, NPCs and waypoint groups,
// and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/physics_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_types.h"
#include "engine/ui/ui_system.h"
#include "kit/character_damage_handler.h"
#include "kit/first_person_controller.h"
#include "kit/hit_points.h"
#include "kit/npc_behaviour.h"
#include "kit/pickups.h"
#include "kit/register_types.h"
#include "kit/waypoint_group.h"
#include "kit/weapon.h"
#include "kit/weapon_holder.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_world.h"

namespace kit::testing {

struct Rig {
  engine::GameObject* object = nullptr;
  FirstPersonController* controller = nullptr;
  engine::CharacterController* body = nullptr;
  engine::Transform* head = nullptr;
  HitPoints* hit_points = nullptr;
  WeaponHolder* holder = nullptr;
  MeleeWeapon* knife = nullptr;
  Firearm* gun = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::Joystick* stick = nullptr;
};

class KitTest : public ::testing::Test {
 public:
  KitTest() {
    engine::ui::register_types(engine::types());
    kit::register_types(engine::types());
    // The kit's clips, as the shared assets hold them.
    for (const char* name : {"kit_footstep_1", "kit_footstep_2", "kit_footstep_3", "kit_pickup",
                             "kit_knife_swing", "kit_gunshot", "kit_gun_empty", "kit_reload"})
      world.assets().add(std::string("clip:") + name,
                         std::make_unique<engine::AudioClip>(name, 0.2f));
  }

  engine::GameObject& box(const std::string& name, engine::Vec3 centre, engine::Vec3 size) {
    engine::GameObject& go = world.create_object(name);
    go.transform().set_position(centre);
    go.add_component<engine::BoxCollider>().size = size;
    return go;
  }

  // A floor 40 x 40 with its top at y = 0.
  void floor() { box("floor", {0, -0.5f, 0}, {40, 1, 40}); }

  void nav_surface() {
    auto& s = world.create_object("nav").add_component<engine::NavMeshSurface>();
    s.agent_radius = 0.35f;
    s.cell_size = 0.1f;
  }

  // The rig at `feet`, facing +Z, with touch controls on a canvas, a knife and a gun (both
  // inactive) under the head, hit points and an audio source.
  Rig rig(engine::Vec3 feet = {}, bool with_weapons = true) {
    Rig r;
    engine::GameObject& go = world.create_object("Player");
    go.transform().set_position(feet);
    r.object = &go;
    r.body = &go.add_component<engine::CharacterController>();
    r.body->radius = 0.35f;
    r.body->height = 1.8f;
    r.body->centre = {0, 0.9f, 0};
    go.add_component<engine::AudioSource>();
    r.hit_points = &go.add_component<HitPoints>();
    engine::GameObject& head = world.create_object("Head", &go.transform());
    head.transform().set_local_position({0, 1.6f, 0});
    r.head = &head.transform();

    engine::GameObject& ui = world.create_object("Controls");
    ui.add_component<engine::RectTransform>();
    r.canvas = &ui.add_component<engine::Canvas>();
    engine::GameObject& st = world.create_object("Stick", &ui.transform());
    st.add_component<engine::RectTransform>().size_delta = {200, 200};
    st.add_component<engine::Image>();
    r.stick = &st.add_component<engine::Joystick>();

    r.controller = &go.add_component<FirstPersonController>();
    r.controller->head = r.head;
    r.controller->stick = r.stick;
    if (with_weapons) {
      r.holder = &head.add_component<WeaponHolder>();
      engine::GameObject& k = world.create_object("Knife", &head.transform());
      r.knife = &k.add_component<MeleeWeapon>();
      k.set_active(false);
      engine::GameObject& g = world.create_object("Gun", &head.transform());
      r.gun = &g.add_component<Firearm>();
      g.set_active(false);
    }
    return r;
  }

  // An NPC at `feet` facing `yaw` degrees, with an agent, hit points, a body capsule and an
  // animator.
  NpcBehaviour& npc(const std::string& name, engine::Vec3 feet, float yaw = 0) {
    engine::GameObject& go = world.create_object(name);
    go.transform().set_position(feet);
    go.transform().set_rotation(engine::Quat::euler(0, yaw, 0));
    auto& c = go.add_component<engine::CapsuleCollider>();
    c.radius = 0.35f;
    c.height = 1.8f;
    c.centre = {0, 0.9f, 0};
    auto& a = go.add_component<engine::NavMeshAgent>();
    a.radius = 0.35f;
    go.add_component<engine::Animator>();
    go.add_component<HitPoints>();
    return go.add_component<NpcBehaviour>();
  }

  WaypointGroup& route(const std::string& name, const std::vector<engine::Vec3>& points) {
    engine::GameObject& go = world.create_object(name);
    auto& g = go.add_component<WaypointGroup>();
    for (std::size_t i = 0; i < points.size(); ++i) {
      engine::GameObject& p = world.create_object("Point" + std::to_string(i), &go.transform());
      p.transform().set_position(points[i]);
    }
    return g;
  }

  // Runs frames until `done` or `seconds` of game time; returns whether `done` came true.
  template <class Done>
  bool run_until(float seconds, Done done) {
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      world.frame();
    }
    return done();
  }
  void run(float seconds) { world.run_frames(static_cast<int>(seconds * 60)); }

  engine::NullAudioDevice& audio() { return test_world.audio(); }
  int one_shots(const std::string& clip) { return test_world.played(clip); }

  creak_test::TestWorld test_world;
  engine::World& world = test_world.world();
  engine::Input& in = world.system<engine::Input>();
  creak_test::LogCapture log;
};

}  // namespace kit::testing
