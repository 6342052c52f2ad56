/*
 * Runs NPCs and waypoint groups in a small simulated world and checks routes, hearing, sight in
 * light and dark, and the way from a chase back to patrol. The NPC tests place a guard and a
 * player rig on the fixture's floor and nav surface, step the world with frame, run or run_until,
 * and then read the guard's public fields. Where sight would get in the way, the range is set to 0
 * or the player is put behind the guard. One test has no NPC and puts its questions to the
 * waypoint group directly.
 */
#include <algorithm>
#include <vector>

#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "kit/kit_test_support.h"

namespace kit::testing {
namespace {

using engine::Vec3;

class NpcTest : public KitTest {
 protected:
  // Runs before each test body, so the ground and the nav surface are there before an NPC or a rig
  // is placed.
  void SetUp() override {
    floor();
    nav_surface();
  }
  // States in the order the NPC went through them (repeats folded).
  void track(const NpcBehaviour& n, std::vector<NpcState>& seen) {
    // Chase, Chase, Attack is kept as Chase, Attack. A state entered and left between two calls is
    // not recorded.
    if (seen.empty() || seen.back() != n.state) seen.push_back(n.state);
  }
};

TEST_F(NpcTest, PatrolsItsGroupInOrderAndStartsOverAtTheFirstPoint) {
  WaypointGroup& g = route("Route", {{4, 0, 0}, {4, 0, 6}, {-4, 0, 6}});
  NpcBehaviour& n = npc("Guard", {0, 0, 0});
  // With no sight range the patrol cannot break off into a chase because the player was seen.
  n.sight_range = 0;
  rig({0, 0, -15}, false);  // far behind, standing still
  n.set_route(&g);
  // Starts with the current index, so the loop only has to add changes. Five entries cover the
  // wrap from 2 to 0 and one step beyond it.
  std::vector<int> order{n.waypoint_index};
  float nearest[3] = {100, 100, 100};
  run_until(30, [&] {
    if (order.back() != n.waypoint_index) order.push_back(n.waypoint_index);
    Vec3 p = n.transform().position();
    // The smallest distance to each point over the whole run shows that the NPC really went there,
    // and that the index did not just count on.
    for (int i = 0; i < 3; ++i) nearest[i] = std::min(nearest[i], engine::distance(p, g.point(i)));
    // A timeout needs no check of its own: the list is then too short and the comparison below
    // fails.
    return order.size() >= 5;
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}));
  for (float d : nearest) EXPECT_LE(d, n.waypoint_tolerance + 0.05f);
  EXPECT_EQ(n.state, NpcState::Patrol);
  EXPECT_NEAR(n.agent()->speed, n.patrol_speed, 1e-4f);
}

TEST_F(NpcTest, StandsAtEachPointForTheRoutesWaitTime) {
  WaypointGroup& g = route("Route", {{3, 0, 0}, {3, 0, 5}});
  g.wait_time = 1.5f;
  NpcBehaviour& n = npc("Guard", {0, 0, 0});
  n.sight_range = 0;
  rig({0, 0, -15}, false);
  n.set_route(&g);
  ASSERT_TRUE(run_until(8, [&] {
    return engine::distance(n.transform().position(), g.point(0)) <= n.waypoint_tolerance;
  }));
  // The clock starts in the frame the NPC comes within tolerance. The index moves on when the wait
  // is over, so the difference is the wait alone, without the walk; 1.4 to 1.6 seconds pass.
  const double arrived = world.time().time;
  ASSERT_TRUE(run_until(4, [&] { return n.waypoint_index == 1; }));
  EXPECT_NEAR(world.time().time - arrived, 1.5, 0.1);
}

TEST_F(NpcTest, ARouteLoopsOrTurnsBackAtItsEnds) {
  WaypointGroup& g = route("Route", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
  g.transform().child(1).game_object().set_active(false);  // a place, shown or not
  EXPECT_EQ(g.point_count(), 3);
  // From (3.2, 0, 1) the point at x = 4 is about 1.28 away and the one at x = 2 about 1.56, so
  // index 2 wins.
  EXPECT_EQ(g.nearest({3.2f, 0, 1}), 2);
  struct Case {
    bool ping_pong;
    std::vector<int> walk;
  };
  // After index 2 a loop goes on at 0, while a ping-pong route turns to 1 and turns again at 0.
  const Case cases[] = {{false, {0, 1, 2, 0, 1, 2, 0}}, {true, {0, 1, 2, 1, 0, 1, 2}}};
  for (const Case& c : cases) {
    g.ping_pong = c.ping_pong;
    // The direction has to live across the calls, because index 1 leads to 2 on the way out and to
    // 0 on the way back.
    int at = 0, direction = 1;
    std::vector<int> walk{at};
    while (walk.size() < c.walk.size()) walk.push_back(at = g.next_index(at, direction));
    EXPECT_EQ(walk, c.walk) << c.ping_pong;
  }
  WaypointGroup& empty = route("Empty", {});
  // Without points nearest answers -1 but next_index answers 0, so a 0 from next_index does not
  // prove that there is a point to walk to.
  EXPECT_EQ(empty.nearest({}), -1);
  int direction = 1;
  EXPECT_EQ(empty.next_index(0, direction), 0);
}

TEST_F(NpcTest, HearsARunningPlayerButNotACrouchingOneAtTheSameDistance) {
  NpcBehaviour& n = npc("Guard", {0, 0, 0});  // faces +Z; the player is behind it
  Rig r = rig({-3, 0, -6}, false);
  // Walking along X from (-3, -6) passes behind the NPC: the distance only changes from about 6.7
  // to 6, so loudness decides and not an approach.
  r.object->transform().set_rotation(engine::Quat::euler(0, 90, 0));  // walks along +X
  r.controller->yaw = 90;
  world.frame();
  r.controller->Crouch();
  in.inject_key("W", true);
  run(1);
  // Guards the two checks below, which would also pass if the player had not moved at all.
  EXPECT_TRUE(r.controller->is_moving());
  EXPECT_NE(n.state, NpcState::Chase);
  EXPECT_FALSE(n.hears_target);
  in.inject_key("W", false);
  r.controller->StandUp();
  // Back to the first spot, so the run starts from the same distance as the crouched walk did.
  r.object->transform().set_position({-3, 0, -6});
  run(0.5f);
  in.inject_key("W", true);
  in.inject_key("LeftShift", true);
  EXPECT_TRUE(run_until(1, [&] { return n.state == NpcState::Chase; }));
  EXPECT_TRUE(r.controller->running);
  EXPECT_FALSE(n.sees_target);  // it heard, it did not see
  in.inject_key("W", false);
  in.inject_key("LeftShift", false);
}

TEST_F(NpcTest, AShotIsHeardFarAway) {
  NpcBehaviour& n = npc("Guard", {0, 0, 0});
  Rig r = rig({0, 0, -12});  // behind it, beyond footsteps but within a shot's reach
  r.object->transform().set_rotation(engine::Quat::euler(0, 90, 0));
  r.controller->yaw = 90;  // fires sideways, at nothing
  r.gun->game_object().set_active(true);
  run(0.5f);
  // The player is 12 away, inside the default sight range of 14, and stays unnoticed because it
  // stands behind the view cone. The chase that follows is therefore owed to the shot.
  EXPECT_EQ(n.state, NpcState::Idle);
  r.holder->Fire();
  run(0.1f);
  EXPECT_EQ(n.state, NpcState::Chase);
}

TEST_F(NpcTest, SeesLessFarInTheDark) {
  auto& settings = world.create_object("Settings").add_component<engine::RenderSettings>();
  settings.set_ambient_color(engine::Color::white());
  // Nearly dark. With the default range of 14 and dark factor of 0.35, full darkness leaves 14 *
  // 0.35 = 4.9, well short of the player at 8.
  settings.set_ambient_intensity(0.02f);
  NpcBehaviour& n = npc("Guard", {0, 0, 0});
  Rig r = rig({0, 0, 8}, false);  // in front, within full-light sight but not dark sight
  world.frame();
  EXPECT_LT(n.effective_sight_range(r.controller->eye_position()), 8);
  EXPECT_FALSE(n.can_see(*r.object));
  // A lamp over the player.
  engine::GameObject& lamp = world.create_object("Lamp");
  // The lamp's range of 6 covers the player below it but not the NPC, more than 8 away: the light
  // at the target counts, not the light at the watcher.
  lamp.transform().set_position({0, 2.5f, 8});
  lamp.add_component<engine::Light>().set_range(6);
  world.frame();
  EXPECT_TRUE(n.can_see(*r.object));
  // Its own raised arm does not hide the player...
  engine::GameObject& arm = world.create_object("Arm", &n.transform());
  // At the default eye height and 0.6 ahead, the arm sits right in the line of sight. It is a
  // child of the NPC, so the sight ray has to pass over its collider.
  arm.transform().set_local_position({0, 1.6f, 0.6f});
  arm.add_component<engine::BoxCollider>().size = {0.3f, 0.3f, 0.3f};
  world.frame();
  EXPECT_TRUE(n.can_see(*r.object));
  // ...but a wall behind the arm does, lamp or not.
  box("wall", {0, 1, 4}, {4, 2.5f, 0.2f});
  world.frame();
  EXPECT_FALSE(n.can_see(*r.object));
}

TEST_F(NpcTest, TheMoonLightsOnlyWhatItsShadowsLeaveOpen) {
  auto& settings = world.create_object("Settings").add_component<engine::RenderSettings>();
  settings.set_ambient_color(engine::Color::white());
  settings.set_ambient_intensity(0.02f);
  engine::GameObject& moon = world.create_object("Moon");
  // Tilted 40 degrees down, the light travels towards +Z, so a shadow falls further along +Z than
  // the thing that throws it.
  moon.transform().set_rotation(engine::Quat::euler(40, 0, 0));
  auto& light = moon.add_component<engine::Light>();
  light.set_light_type(engine::LightType::Directional);
  light.set_shadows(engine::LightShadows::Soft);
  NpcBehaviour& n = npc("Guard", {0, 0, 0});
  Rig r = rig({0, 0, 8}, false);  // within full-light sight but not dark sight
  world.frame();
  const Vec3 eye = r.controller->eye_position();
  // Ambient light of 0.02 and the open moon together still give 1, the top of the scale.
  EXPECT_NEAR(light_level(world, eye), 1, 1e-4f);
  EXPECT_TRUE(n.can_see(*r.object));
  // A roof over the player, drawn, throws the moon's shadow on it.
  engine::GameObject& roof = world.create_object("Roof");
  roof.transform().set_position({0, 3, 8});
  roof.transform().set_local_scale({8, 0.1f, 8});
  // The roof gets a renderer and no collider, so it can darken the player but not stop a physics
  // ray. Losing sight below comes from the dark.
  auto& drawn = roof.add_component<engine::MeshRenderer>();
  world.frame();
  EXPECT_LT(light_level(world, eye), 0.05f);
  EXPECT_FALSE(n.can_see(*r.object));
  struct Case {
    const char* what;
    bool casts, shadows;
    bool lit;
  };
  // Either switch alone lets the light through; a shadow needs both. The last row leaves both on,
  // and the check after the loop relies on that.
  const Case cases[] = {{"a roof that throws no shadow", false, true, true},
                        {"a moon without shadows", true, false, true},
                        {"both shadowing", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drawn.set_cast_shadows(c.casts);
    light.set_shadows(c.shadows ? engine::LightShadows::Soft : engine::LightShadows::None);
    // No frame runs after the switches change, so light_level has to read them at the time of the
    // call.
    EXPECT_EQ(light_level(world, eye) > 0.5f, c.lit);
  }
  // Out from under the roof the moon reaches the player again.
  r.object->transform().set_position({0, 0, 16});
  world.frame();
  EXPECT_GT(light_level(world, r.controller->eye_position()), 0.5f);
}

TEST_F(NpcTest, ChasesAttacksAndReturnsToItsRouteWhenThePlayerIsLost) {
  WaypointGroup& g = route("Route", {{3, 0, 3}, {-3, 0, 3}});
  NpcBehaviour& n = npc("Guard", {0, 0, 0});
  Rig r = rig({0, 0, 6}, false);  // in plain sight
  r.object->transform().set_rotation(engine::Quat::euler(0, 180, 0));
  r.controller->yaw = 180;
  n.set_route(&g);
  int noticed = 0;
  n.on_noticed.add_listener([&] { ++noticed; });
  std::vector<NpcState> seen;
  ASSERT_TRUE(run_until(6, [&] {
    track(n, seen);
    // Stops at the first damage, so the checks below see exactly one hit: 100 - 20 = 80 with the
    // default damage.
    return r.hit_points->hit_points < 100;
  }));
  EXPECT_EQ(noticed, 1);
  EXPECT_EQ(n.state, NpcState::Attack);
  EXPECT_FLOAT_EQ(r.hit_points->hit_points, 100 - n.attack_damage);
  EXPECT_LE(engine::distance(n.transform().position(), r.object->transform().position()),
            n.attack_range + 0.1f);
  // One interval and a little more leaves time for a second hit but not for a third.
  run(n.attack_interval + 0.05f);
  EXPECT_FLOAT_EQ(r.hit_points->hit_points, 100 - 2 * n.attack_damage);  // at its rate

  // The player slips away out of sight and stands still: the NPC searches, then goes back.
  r.object->transform().set_position({0, 0, -18});
  r.controller->yaw = 0;
  // The first two terms are the time spent losing and searching; the other 6 seconds are for the
  // walk back.
  ASSERT_TRUE(run_until(n.lose_time + n.search_time + 6, [&] {
    track(n, seen);
    return n.state == NpcState::Patrol;
  }));
  // Patrol, a chase (it may be short enough to go straight into the attack), the attack, and
  // once the player is lost: search, return, patrol.
  EXPECT_EQ(seen.front(), NpcState::Patrol);
  EXPECT_NE(std::find(seen.begin(), seen.end(), NpcState::Attack), seen.end());
  auto search = std::find(seen.begin(), seen.end(), NpcState::Search);
  ASSERT_NE(search, seen.end());
  // Comparing everything from the first Search onwards also rules out a second chase on the way
  // back.
  EXPECT_EQ(std::vector<NpcState>(search, seen.end()),
            (std::vector<NpcState>{NpcState::Search, NpcState::Return, NpcState::Patrol}));
  EXPECT_EQ(noticed, 1);
  // Back on the route: it reaches a point of it.
  const float near = std::min(engine::distance(n.transform().position(), g.point(0)),
                              engine::distance(n.transform().position(), g.point(1)));
  EXPECT_LE(near, n.waypoint_tolerance + 0.1f);
}

TEST_F(NpcTest, ARouteHandedOverLaterIsWalkedFromItsFirstPoint) {
  NpcBehaviour& n = npc("Guard", {0, 0, 0});
  n.sight_range = 0;
  rig({0, 0, -15}, false);
  run(0.5f);
  EXPECT_EQ(n.state, NpcState::Idle);
  WaypointGroup& g = route("Route", {{0, 0, 5}, {5, 0, 5}});
  // Set to 1 by hand, so the 0 below can only come from set_route.
  n.waypoint_index = 1;
  n.set_route(&g);
  EXPECT_EQ(n.waypoint_index, 0);
  EXPECT_EQ(n.state, NpcState::Patrol);
  EXPECT_TRUE(run_until(8, [&] { return n.waypoint_index == 1; }));
  // Checked just as the index moves on. Point 1 is 5 units from point 0, so being within 2 shows
  // that the first point was not skipped.
  EXPECT_LE(engine::distance(n.transform().position(), g.point(0)), 2.0f);
}

}  // namespace
}  // namespace kit::testing
