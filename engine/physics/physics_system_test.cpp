#include "engine/physics/physics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/register_types.h"

namespace engine {
namespace {

std::vector<std::string> g_events;
int g_step = 0;  // fixed steps run so far, kept by a Stepper

// Records every physics callback as "<object> <kind> <other> @<step>".
class Recorder : public Behaviour {
 public:
  void on_trigger_enter(Collider& c) override { note("enter", c.game_object()); }
  void on_trigger_stay(Collider& c) override { note("stay", c.game_object()); }
  void on_trigger_exit(Collider& c) override { note("exit", c.game_object()); }
  void on_collision_enter(Collision& c) override { note("collide", c.game_object()); }

 private:
  void note(const char* kind, const GameObject& other) {
    g_events.push_back(game_object().name() + " " + kind + " " + other.name() + " @" +
                       std::to_string(g_step));
  }
};

class Stepper : public Behaviour {
 public:
  void fixed_update() override { ++g_step; }
};

// Moves its object along +X by `step` every fixed step.
class Walker : public Behaviour {
 public:
  float step = 0.1f;
  void fixed_update() override { transform().translate({step, 0, 0}); }
};

class Thrower : public Behaviour {
 public:
  void on_trigger_enter(Collider&) override { throw std::runtime_error("bad data"); }
};

constexpr int kInteractable = 6;

// One fixed step per frame: the clock ticks exactly the 0.02 s step.
class PhysicsSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_step = 0;
    world_.layers().set_name(kInteractable, "Interactable");
    world_.create_object("stepper").add_component<Stepper>();
  }

  GameObject& box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false,
                  int layer = 0) {
    GameObject& go = world_.create_object(name);
    go.set_layer(layer);
    go.transform().set_position(at);
    auto& c = go.add_component<BoxCollider>();
    c.size = size;
    c.is_trigger = trigger;
    physics().sync_collider(c);
    return go;
  }

  GameObject& body(const std::string& name, Vec3 at, float radius = 0.25f) {
    GameObject& go = world_.create_object(name);
    go.transform().set_position(at);
    go.add_component<Rigidbody>();
    go.add_component<SphereCollider>().radius = radius;
    go.add_component<Recorder>();
    physics().sync_transforms();
    return go;
  }

  PhysicsSystem& physics() { return PhysicsSystem::of(world_); }

  std::vector<std::string> events_of(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : g_events) {
      if (e.rfind(prefix + " ", 0) == 0) out.push_back(e);
    }
    return out;
  }

  World world_{std::make_unique<FixedStepClock>(0.02)};
};

TEST_F(PhysicsSystemTest, RayMeetsTriggersUnlessTheyAreSwitchedOff) {
  box("zone", {0, 0, 3}, {2, 2, 0.5f}, true);
  box("wall", {0, 0, 6}, {4, 4, 1});
  auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->game_object->name(), "zone");
  EXPECT_NEAR(hit->distance, 2.75f, 1e-4f);
  EXPECT_NEAR(hit->normal.z, -1, 1e-4f);
  auto solid = physics::raycast({0, 0, 0}, {0, 0, 1}, 20, physics::default_raycast_mask(), false);
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->game_object->name(), "wall");
  EXPECT_EQ(&solid->transform(), &solid->game_object->transform());
  EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 2.7f));
}

TEST_F(PhysicsSystemTest, LayerMasksByName) {
  box("ignored", {0, 0, 2}, {1, 1, 1}, false, world_.layers().layer("Ignore Raycast"));
  box("lever", {0, 0, 4}, {1, 1, 1}, false, kInteractable);
  box("wall", {0, 0, 6}, {1, 1, 1});
  struct Case {
    const char* name;
    std::uint32_t mask;
    const char* expected;
  };
  const Case cases[] = {
      {"default mask skips Ignore Raycast", physics::default_raycast_mask(), "lever"},
      {"only Interactable", physics::layer_mask({"Interactable"}), "lever"},
      {"only Default", physics::layer_mask({"Default"}), "wall"},
      {"only Ignore Raycast", physics::layer_mask({"Ignore Raycast"}), "ignored"},
      {"unknown layer name", physics::layer_mask({"No Such Layer"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 20, c.mask);
    EXPECT_EQ(hit ? hit->game_object->name() : "", c.expected);
  }
  // The three-argument form is the default mask.
  auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->game_object->name(), "lever");
}

TEST_F(PhysicsSystemTest, QueriesFollowMovedObjects) {
  GameObject& crate = box("crate", {0, 0, 5}, {1, 1, 1});
  crate.transform().set_position({0, 0, 2});
  crate.transform().set_local_scale({1, 1, 3});  // now spans z 0.5 .. 3.5
  physics().sync_transforms();
  auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 0.5f, 1e-4f);
  // Without an explicit sync, the next frame's first query picks the move up.
  crate.transform().set_position({0, 0, 8});
  world_.frame();
  hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
  crate.set_active(false);
  EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
}

TEST_F(PhysicsSystemTest, TeleportThenRayCastInTheSameFrameHitsTheNewPlace) {
  GameObject& crate = box("crate", {0, 0, 5}, {1, 1, 1});
  world_.frame();
  ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));  // this frame's shapes are synced
  crate.transform().set_position({10, 0, 0});
  auto hit = physics::raycast({0, 0, 0}, {1, 0, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->game_object->name(), "crate");
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
  EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
}

// The level is a parent with wall children; a moved parent moves its walls, and a step in
// which nothing moved rebuilds no shape at all.
TEST_F(PhysicsSystemTest, OnlyCollidersWhoseTransformsChangedAreRebuilt) {
  GameObject& house = world_.create_object("house");
  for (int i = 0; i < 3; ++i) {
    GameObject& wall = world_.create_object("wall" + std::to_string(i), &house.transform());
    wall.transform().set_local_position({0, 0, 4.0f + 4.0f * static_cast<float>(i)});
    wall.add_component<BoxCollider>().size = {10, 10, 1};
  }
  GameObject& statue = box("statue", {-20, 0, 0}, {1, 1, 1});
  world_.frame();
  world_.frame();
  std::uint64_t before = physics().shape_rebuild_count();
  for (int i = 0; i < 5; ++i) world_.frame();
  EXPECT_EQ(physics().shape_rebuild_count(), before) << "nothing moved";

  house.transform().set_position({0, 0, 1});
  world_.frame();
  EXPECT_EQ(physics().shape_rebuild_count(), before + 3) << "the three walls, not the statue";
  auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);

  // A changed field or layer is noticed without any transform change.
  statue.get_component<BoxCollider>()->size = {1, 1, 5};
  world_.frame();
  EXPECT_EQ(physics().shape_rebuild_count(), before + 4);
  hit = physics::raycast({-20, 0, -10}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 7.5f, 1e-4f);

  // A layer changed after the collider joined: the next frame's rays sort it by its new one.
  statue.set_layer(kInteractable);
  world_.frame();
  EXPECT_EQ(physics().shape_rebuild_count(), before + 5) << "the statue alone";
  const std::uint32_t interactable = physics::layer_mask({"Interactable"});
  hit = physics::raycast({-20, 0, -10}, {0, 0, 1}, 20, interactable, true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->game_object->name(), "statue");
  EXPECT_FALSE(physics::raycast({-20, 0, -10}, {0, 0, 1}, 20, ~interactable, true));
  statue.set_layer(kInteractable);  // the same layer again is no change
  world_.frame();
  EXPECT_EQ(physics().shape_rebuild_count(), before + 5);
}

// Queries made in the frame of a change, after the frame's sync, see every way a collider can
// be moved or replaced, and rebuild only the shapes the change touched.
TEST_F(PhysicsSystemTest, AQueryAfterAChangeInTheSameFrameSeesItAndRebuildsOnlyThat) {
  GameObject& rig = world_.create_object("rig");  // no collider of its own
  GameObject& arm = world_.create_object("arm", &rig.transform());
  GameObject& hand = world_.create_object("hand", &arm.transform());
  hand.transform().set_local_position({0, 0, 5});
  hand.add_component<BoxCollider>();
  hand.add_component<SphereCollider>().radius = 0.5f;  // two colliders on one transform
  GameObject& crate = box("crate", {0, 0, -5}, {1, 1, 1});
  for (int i = 0; i < 20; ++i) box("still" + std::to_string(i), {30, 0, 2.0f * i}, {1, 1, 1});
  world_.frame();
  const Vec3 origin{0, 0, 0};
  auto first_hit = [&](Vec3 direction) {
    auto hit = physics::raycast(origin, direction, 20);
    return hit ? hit->game_object->name() + " " + std::to_string(std::lround(hit->distance * 10))
               : std::string("nothing");
  };
  ASSERT_EQ(first_hit({0, 0, 1}), "hand 45");  // this frame's sync is done

  struct Case {
    const char* what;
    std::function<void()> change;
    Vec3 direction;
    std::string expected;
    std::uint64_t rebuilds;
  };
  const std::vector<Case> cases = {
      {"the crate teleported",
       [&] {
         crate.transform().set_position({0, 5, 0});
       },
       {0, 1, 0},
       "crate 45",
       1},
      {"moved, read, moved again",
       [&] {
         crate.transform().set_position({0, 8, 0});
         (void)crate.transform().position();
         crate.transform().set_position({0, 7, 0});
       },
       {0, 1, 0},
       "crate 65",
       1},
      {"a grandparent without colliders turned",  // both colliders of the hand go with it
       [&] { rig.transform().set_rotation(Quat::euler(0, 90, 0)); },
       {1, 0, 0},
       "hand 45",
       2},
      {"the middle moved while the hand was stale",
       [&] {
         arm.transform().set_local_position({0, 0, 1});
         arm.transform().set_local_position({0, 0, 2});
       },
       {1, 0, 0},
       "hand 65",
       2},
      {"one of the hand's colliders switched off, then the hand moved",
       [&] {
         hand.get_component<SphereCollider>()->set_enabled(false);
         hand.transform().set_local_position({0, 0, 3});
       },
       {1, 0, 0},
       "hand 45",
       1},
      {"the crate moved, then destroyed",
       [&] {
         crate.transform().set_position({9, 0, 0});
         world_.destroy_immediate(crate);
       },
       {0, 1, 0},
       "nothing",
       0},
      {"the hand reparented under the root, keeping its place",
       [&] { hand.transform().set_parent(nullptr); },
       {1, 0, 0},
       "hand 45",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t before = physics().shape_rebuild_count();
    c.change();
    EXPECT_EQ(first_hit(c.direction), c.expected);
    EXPECT_EQ(physics().shape_rebuild_count() - before, c.rebuilds);
  }
}

// The body a collider moves with is cached; reparenting under a body or adding one changes it.
TEST_F(PhysicsSystemTest, CachedBodiesFollowHierarchyAndComponentChanges) {
  box("zone", {0, 0, 0}, {1, 1, 1}, true).add_component<Recorder>();
  GameObject& carrier = world_.create_object("carrier");
  carrier.transform().set_position({5, 0, 0});
  GameObject& probe = box("probe", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
  world_.frame();
  EXPECT_TRUE(events_of("zone").empty()) << "no body on either side";

  probe.transform().set_parent(&carrier.transform());
  carrier.add_component<Rigidbody>();
  world_.frame();
  EXPECT_EQ(events_of("zone"),
            (std::vector<std::string>{"zone enter probe @2", "zone stay probe @2"}));

  g_events.clear();
  probe.transform().set_parent(nullptr);  // no body any more: the overlap is over
  world_.frame();
  EXPECT_EQ(events_of("zone"), (std::vector<std::string>{"zone exit probe @3"}));
}

TEST_F(PhysicsSystemTest, EnterStayExitAsABodyWalksThroughATrigger) {
  box("zone", {0, 0, 0}, {1, 1, 1}, true).add_component<Recorder>();
  GameObject& walker = body("walker", {-2, 0, 0});
  walker.add_component<Walker>();
  for (int i = 0; i < 40; ++i) world_.frame();
  ASSERT_EQ(g_step, 40);
  // Step k puts the walker at x = -2 + 0.1 k; it overlaps while |x| <= 0.75: steps 13 to 27.
  std::vector<std::string> zone = events_of("zone");
  std::vector<std::string> expected{"zone enter walker @13"};
  for (int k = 13; k <= 27; ++k) expected.push_back("zone stay walker @" + std::to_string(k));
  expected.push_back("zone exit walker @28");
  EXPECT_EQ(zone, expected);
  // The body gets the same sequence, each right after the trigger's own.
  std::vector<std::string> mirrored;
  for (const auto& e : zone) {
    std::string m = e;
    m.replace(0, 4, "walker");
    m.replace(m.find(" walker @"), 9, " zone @");
    mirrored.push_back(m);
  }
  EXPECT_EQ(events_of("walker"), mirrored);
  EXPECT_EQ(g_events[0], "zone enter walker @13");
  EXPECT_EQ(g_events[1], "walker enter zone @13");
}

TEST_F(PhysicsSystemTest, NoStepsNoEventsWhileTimeStandsStill) {
  box("zone", {0, 0, 0}, {1, 1, 1}, true).add_component<Recorder>();
  body("still", {0, 0, 0});
  world_.frame();
  EXPECT_EQ(events_of("zone"),
            (std::vector<std::string>{"zone enter still @1", "zone stay still @1"}));
  world_.set_time_scale(0);
  for (int i = 0; i < 5; ++i) world_.frame();
  EXPECT_EQ(events_of("zone").size(), 2u);
  world_.set_time_scale(1);
  world_.frame();
  EXPECT_EQ(events_of("zone").back(), "zone stay still @2");
}

TEST_F(PhysicsSystemTest, DeactivatingOrDestroyingEndsOverlapsAtOnce) {
  box("zone", {0, 0, 0}, {1, 1, 1}, true).add_component<Recorder>();
  GameObject& a = body("a", {0, 0, 0});
  GameObject& b = body("b", {0.2f, 0, 0});
  world_.frame();
  g_events.clear();
  a.set_active(false);
  // The exit comes before set_active returns; the inactive side hears nothing.
  EXPECT_EQ(g_events, (std::vector<std::string>{"zone exit a @1"}));
  world_.frame();
  EXPECT_EQ(events_of("zone"), (std::vector<std::string>{"zone exit a @1", "zone stay b @2"}));
  a.set_active(true);
  world_.frame();
  // Re-enabled, `a` joins again after `b`, and its pair now comes second.
  std::vector<std::string> zone = events_of("zone");
  EXPECT_EQ(std::vector<std::string>(zone.end() - 3, zone.end()),
            (std::vector<std::string>{"zone stay b @3", "zone enter a @3", "zone stay a @3"}));
  g_events.clear();
  world_.destroy(b);  // takes effect at the end of this frame
  world_.frame();
  EXPECT_EQ(events_of("zone"),
            (std::vector<std::string>{"zone stay b @4", "zone stay a @4", "zone exit b @4"}));
  // A disabled collider on an active object: both sides hear the exit.
  g_events.clear();
  a.get_component<SphereCollider>()->set_enabled(false);
  EXPECT_EQ(g_events, (std::vector<std::string>{"zone exit a @4", "a exit zone @4"}));
}

TEST_F(PhysicsSystemTest, TriggersNeedABodyOnOneSide) {
  box("zone", {0, 0, 0}, {1, 1, 1}, true).add_component<Recorder>();
  box("crate", {0, 0, 0}, {0.5f, 0.5f, 0.5f}).add_component<Recorder>();
  GameObject& other_zone = box("zone2", {0.2f, 0, 0}, {1, 1, 1}, true);
  other_zone.add_component<Recorder>();
  world_.frame();
  EXPECT_TRUE(g_events.empty());
  // A body's collider on a child: the callbacks reach the body's object too.
  GameObject& player = world_.create_object("player");
  player.add_component<Rigidbody>();
  player.add_component<Recorder>();
  GameObject& feet = world_.create_object("feet", &player.transform());
  feet.add_component<SphereCollider>().radius = 0.2f;
  world_.frame();
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "player enter zone @2"), g_events.end());
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "zone enter feet @2"), g_events.end());
}

TEST_F(PhysicsSystemTest, CollisionEnterWhenTwoSolidBodiesTouch) {
  GameObject& left = body("left", {-1, 0, 0}, 0.5f);
  left.add_component<Walker>().step = 0.05f;
  body("right", {1, 0, 0}, 0.5f);
  box("ground", {0, -0.75f, 0}, {10, 1, 10});  // touched by both, static: no callbacks
  for (int i = 0; i < 30; ++i) world_.frame();
  // Touching (within the contact offset) from x = -0.03 on: the left walker's step 20.
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"left collide right @20", "right collide left @20"}));
}

TEST_F(PhysicsSystemTest, ACallbackThatThrowsIsLoggedAndTheOthersStillRun) {
  GameObject& zone = box("zone", {0, 0, 0}, {1, 1, 1}, true);
  zone.add_component<Thrower>();
  zone.add_component<Recorder>();
  body("b", {0, 0, 0});
  log::Capture capture;
  world_.frame();
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "zone enter b @1"), g_events.end());
  bool logged = false;
  for (const auto& text : capture.texts()) {
    logged = logged || (text.find("OnTriggerEnter") != std::string::npos &&
                        text.find("bad data") != std::string::npos);
  }
  EXPECT_TRUE(logged);
}

// A character controller standing on a floor, walls to the east and north.
class CharacterControllerTest : public PhysicsSystemTest {
 protected:
  void SetUp() override {
    PhysicsSystemTest::SetUp();
    box("floor", {0, -0.5f, 0}, {40, 1, 40});
    box("east", {2.5f, 1.5f, 0}, {1, 3, 40});
    box("north", {0, 1.5f, 2.5f}, {40, 3, 1});
    GameObject& go = world_.create_object("player");
    go.transform().set_position({0, 1.02f, 0});
    cc_ = &go.add_component<CharacterController>();
    go.add_component<Recorder>();
  }
  CharacterController* cc_ = nullptr;
};

TEST_F(CharacterControllerTest, SlidesAlongAWallAndStopsInTheCorner) {
  Transform& t = cc_->transform();
  cc_->move({0, -0.1f, 0});
  EXPECT_TRUE(cc_->is_grounded());
  // Diagonally into the east wall: x stops 0.5 + skin short of it, z keeps going.
  std::uint8_t flags = cc_->move({3, -0.01f, -3});
  EXPECT_TRUE(flags & physics::CollidedSides);
  EXPECT_NEAR(t.position().x, 2 - 0.5f - 0.01f, 2e-3f);
  EXPECT_NEAR(t.position().z, -3, 2e-3f);
  bool touched_east = false;
  for (const ControllerHit& h : cc_->hits()) {
    touched_east = touched_east || h.collider->game_object().name() == "east";
  }
  EXPECT_TRUE(touched_east);
  // On into the north-east corner: it ends there and stays put.
  for (int i = 0; i < 20; ++i) cc_->move({0.5f, -0.01f, 0.5f});
  EXPECT_NEAR(t.position().x, 1.49f, 2e-3f);
  EXPECT_NEAR(t.position().z, 1.49f, 2e-3f);
  EXPECT_NEAR(t.position().y, 1.01f, 5e-3f);
}

TEST_F(CharacterControllerTest, WhatItCarriesDoesNotBlockIt) {
  GameObject& held = world_.create_object("held", &cc_->transform());
  held.transform().set_local_position({0.6f, 0, 0});
  held.add_component<BoxCollider>().size = {0.3f, 0.3f, 0.3f};
  cc_->move({1, -0.01f, 0});
  EXPECT_NEAR(cc_->transform().position().x, 1, 2e-3f);
  for (const ControllerHit& h : cc_->hits()) EXPECT_NE(h.collider->game_object().name(), "held");
  // It is part of the character: no contact with it, but it meets triggers as the player does.
  box("zone", {1.6f, 1, 0}, {0.2f, 2, 2}, true).add_component<Recorder>();
  world_.frame();
  EXPECT_EQ(events_of("player"),
            (std::vector<std::string>{"player enter zone @1", "player stay zone @1"}));
}

// Standing still, or pressing against a wall, changes nothing the transform's mirrors see.
TEST_F(CharacterControllerTest, AMoveThatGoesNowhereLeavesTheTransformAlone) {
  Transform& t = cc_->transform();
  cc_->move({0, -0.1f, 0});
  ASSERT_TRUE(cc_->is_grounded());
  const std::uint64_t still = t.change_count();
  const Vec3 at = t.position();
  EXPECT_EQ(cc_->move({0, 0, 0}), physics::CollidedNone);
  EXPECT_EQ(t.change_count(), still) << "no motion";
  EXPECT_TRUE(cc_->move({0, -0.01f, 0}) & physics::CollidedBelow);
  EXPECT_EQ(t.change_count(), still) << "pressed into the floor";
  EXPECT_EQ(t.position(), at);
  cc_->move({3, -0.01f, 0});  // up to the east wall
  const std::uint64_t at_wall = t.change_count();
  EXPECT_NE(at_wall, still);
  EXPECT_TRUE(cc_->move({0.5f, -0.01f, 0}) & physics::CollidedSides);
  EXPECT_EQ(t.change_count(), at_wall) << "walking into the wall";
  EXPECT_EQ(cc_->velocity(), Vec3{});
}

// What the character carries is remembered between moves, and learnt again when the hierarchy
// below it or the colliders on it change.
TEST_F(CharacterControllerTest, WhatItCarriesIsLearntAgainAfterAHierarchyOrColliderChange) {
  Transform& t = cc_->transform();
  GameObject& crate = box("crate", {1.2f, 1, 0}, {0.4f, 0.4f, 0.4f});
  cc_->move({1, -0.01f, 0});
  EXPECT_NEAR(t.position().x, 0.49f, 2e-3f) << "stopped by the crate";

  crate.transform().set_parent(&t);  // picked up: now it goes along
  cc_->move({0.3f, -0.01f, 0});
  EXPECT_NEAR(t.position().x, 0.79f, 2e-3f);
  EXPECT_NEAR(crate.transform().position().x, 1.5f, 2e-3f);

  crate.transform().set_parent(nullptr);  // put down right in front of it
  cc_->move({0.3f, -0.01f, 0});
  EXPECT_NEAR(t.position().x, 0.79f, 2e-3f) << "blocked by the crate again";

  // A collider added on a child the character already had (no hierarchy change).
  crate.set_active(false);
  GameObject& hand = world_.create_object("hand", &t);
  hand.transform().set_local_position({0.8f, 0, 0});
  cc_->move({0, -0.01f, 0});
  hand.add_component<BoxCollider>().size = {0.4f, 0.4f, 0.4f};
  cc_->move({0.3f, -0.01f, 0});
  EXPECT_NEAR(t.position().x, 1.09f, 2e-3f) << "its own hand does not block it";
  for (const ControllerHit& h : cc_->hits()) EXPECT_NE(h.collider->game_object().name(), "hand");
}

TEST_F(CharacterControllerTest, CountsAsABodyForTriggersAndRays) {
  box("zone", {0, 1, -2}, {2, 2, 1}, true).add_component<Recorder>();
  cc_->move({0, 0, -2});
  world_.frame();
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "zone enter player @1"), g_events.end());
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "player enter zone @1"), g_events.end());
  // A ray from the controller's own eyes passes through its capsule.
  auto hit = physics::raycast(cc_->transform().position() + Vec3{0, 0.6f, 0}, {1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->game_object->name(), "east");
}

TEST(PhysicsTypes, RegisteredWithTheirFields) {
  TypeRegistry registry;
  physics::register_types(registry);
  const TypeInfo* box = registry.find("BoxCollider");
  ASSERT_TRUE(box);
  std::vector<std::string> names;
  for (const FieldInfo* f : box->all_fields()) names.push_back(f->name);
  EXPECT_EQ(names, (std::vector<std::string>{"centre", "is_trigger", "size"}));
  const TypeInfo* cc = registry.find("CharacterController");
  ASSERT_TRUE(cc);
  EXPECT_TRUE(cc->find_field("step_offset"));
  EXPECT_TRUE(cc->is_a(*registry.find("Collider")));
  for (const char* name : {"SphereCollider", "CapsuleCollider", "Rigidbody"}) {
    EXPECT_TRUE(registry.find(name)) << name;
  }
}

}  // namespace
}  // namespace engine
