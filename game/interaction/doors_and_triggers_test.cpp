/*
 * Runs doors, trigger zones, the hit-point check, the security camera, the baby and the sky
 * through simulated time and checks their effects on the level, the interface, the log and the
 * sounds. Zones and doors sit at the origin while walkers wait far off, so a test causes an entry
 * by moving a body in and running frames. Doors are filled in while inactive and then activated,
 * because they take their starting state from their fields. A swing lasts 1.5 seconds, so waits of
 * 1.6 see it finished and shorter ones catch it under way.
 */
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "game/interaction/baby_controller.h"
#include "game/interaction/cctv_camera_handling.h"
#include "game/interaction/first_catch.h"
#include "game/interaction/first_enter.h"
#include "game/interaction/health.h"
#include "game/interaction/interaction_test_support.h"
#include "game/interaction/item_to_grab.h"
#include "game/interaction/marker_controller_script.h"
#include "game/interaction/open_respective_door.h"
#include "game/interaction/sky_rotation.h"
#include "kit/hit_points.h"

namespace game {
namespace {

using engine::Vec3;

// The caller gives the tolerance, since a pose checked in mid-motion may be a whole frame's step
// away from its exact value.
bool near(Vec3 a, Vec3 b, float within) { return (a - b).length() < within; }

// Where a local rotation sends the leaf's forward and up, to compare rotations.
bool turned_to(const engine::GameObject& leaf, Vec3 euler, float within = 1e-3f) {
  // Comparing rotated axes avoids comparing quaternions, where q and -q are the same rotation.
  // Both axes are needed: leaves turned 90 and -90 degrees about y agree on up, but their forwards
  // point opposite ways and lie 2 apart.
  const engine::Quat goal = engine::Quat::euler(euler);
  const engine::Quat now = leaf.transform().local_rotation();
  return near(now * Vec3::forward(), goal * Vec3::forward(), within) &&
         near(now * Vec3::up(), goal * Vec3::up(), within);
}

// Zones and doors share the origin, so two alive at once would both notice the same walker. Tests
// that build one per round therefore destroy it before the next.
class DoorsAndTriggersTest : public interaction_test::InteractionWorld {
 protected:
  // A body with a small volume that walks into zones; far away to begin with.
  engine::GameObject& walker(const std::string& tag) {
    // The tag is what the zones and doors tell walkers apart by; the body and collider are there
    // so that physics reports the overlap.
    engine::GameObject& go = world.create_object(tag + " walker");
    go.set_tag(tag);
    go.add_component<engine::Rigidbody>();
    go.add_component<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    go.transform().set_position({-50, 0, 0});
    return go;
  }
  // A trigger zone at the origin.
  template <class T>
  T& zone(const std::string& name) {
    engine::GameObject& go = box(name, {0, 0, 0}, 0, "Untagged", {2, 2, 2});
    // Made a trigger so that walkers pass into it instead of being pushed out.
    go.get_component<engine::BoxCollider>()->is_trigger = true;
    return go.add_component<T>();
  }
  // The body is placed rather than moved along a path; the three frames give physics time to
  // report the entry before the test looks.
  void walk_in(engine::GameObject& who) {
    who.transform().set_position({0, 0, 0});
    world.run_frames(3);
  }
  // An entry is reported on the change from outside to inside, so a walker must leave before it
  // can enter a second time.
  void walk_out(engine::GameObject& who) {
    who.transform().set_position({-50, 0, 0});
    world.run_frames(3);
  }
  void walk_through(engine::GameObject& who) {
    walk_in(who);
    walk_out(who);
  }

  // A two-leaf door with its trigger volume at the origin; the leaves carry obstacles.
  // Built inactive and then activated, as a scene sets the fields before the door wakes.
  OpenRespectiveDoor& door(std::int32_t open = 0, bool locked = false) {
    engine::GameObject& go = inactive("Door");
    go.add_component<engine::BoxCollider>().is_trigger = true;
    go.get_component<engine::BoxCollider>()->size = {2, 2, 2};
    OpenRespectiveDoor& d = go.add_component<OpenRespectiveDoor>();
    for (const char* name : {"LeafA", "LeafB"}) {
      engine::GameObject& leaf = world.create_object(name, &d.transform());
      leaf.add_component<engine::NavMeshObstacle>();
      // Doors and the two position lists run in parallel by index: leaf 0 opens to 90 degrees and
      // leaf 1 to -90. A leaf added here needs an entry in both lists.
      d.Doors.push_back(&leaf);
    }
    d.DoorOpenPositions = {{0, 90, 0}, {0, -90, 0}};
    d.DoorClosePosition = {{0, 0, 0}, {0, 0, 0}};
    d.Open = open;
    d.LockState = locked;
    // Activation comes after Open and LockState are set, so a door given Open 1 wakes as an open
    // one and leaves its obstacles off.
    go.set_active(true);
    return d;
  }
  // Two rooms parted by a wall along x = 0 with a doorway at z in [-0.8, 0.8] and a nav mesh;
  // the door's leaf hangs on a hinge at the doorway's south post and shuts it at rotation 0.
  // The door's trigger volume reaches a metre into each room.
  std::pair<OpenRespectiveDoor&, engine::NavMeshObstacle&> house_with_a_door() {
    box("Floor", {0, -0.5f, 0}, 0, "Untagged", {12, 1, 6});
    // Each wall piece is 2.2 long and centred 1.9 from the middle, so it runs from 0.8 to 3.0, the
    // edge of the floor. That leaves the doorway as the one way between the rooms.
    box("WallN", {0, 1, 1.9f}, 0, "Untagged", {0.2f, 2, 2.2f});
    box("WallS", {0, 1, -1.9f}, 0, "Untagged", {0.2f, 2, 2.2f});
    engine::GameObject& go = inactive("Door");
    go.transform().set_position({0, 0, 0});
    go.add_component<engine::BoxCollider>().size = {2, 2, 1.6f};
    go.get_component<engine::BoxCollider>()->is_trigger = true;
    auto& d = go.add_component<OpenRespectiveDoor>();
    engine::GameObject& hinge = world.create_object("Hinge", &go.transform());
    // The hinge sits at z = -0.8 and the leaf 0.8 further on, so the leaf's centre is at 0 and its
    // 1.6 width fills the gap. Turning the hinge swings the leaf about the post instead of its own
    // middle.
    hinge.transform().set_local_position({0, 0, -0.8f});
    engine::GameObject& leaf_object = world.create_object("Leaf", &hinge.transform());
    leaf_object.transform().set_local_position({0, 1, 0.8f});
    leaf_object.add_component<engine::Rigidbody>();
    leaf_object.add_component<engine::BoxCollider>().size = {0.05f, 2, 1.6f};
    auto& obstacle = leaf_object.add_component<engine::NavMeshObstacle>();
    obstacle.size = {0.05f, 2, 1.6f};
    // The door turns the hinge, while the obstacle sits on the leaf below it, so this door must
    // also find obstacles in the children of its entries.
    d.Doors = {&hinge};
    d.DoorOpenPositions = {{0, -90, 0}};
    d.DoorClosePosition = {{0, 0, 0}};
    go.set_active(true);
    auto& surface = world.create_object("Nav").add_component<engine::NavMeshSurface>();
    // The walkers use the same radius. Taking 0.3 off each side of the 1.6 doorway leaves about
    // 1.0 to walk through, so the opening does not vanish from the mesh.
    surface.agent_radius = 0.3f;
    surface.cell_size = 0.1f;
    return {d, obstacle};
  }
  engine::GameObject& leaf(OpenRespectiveDoor& d, std::size_t i) { return *d.Doors[i]; }
  // Looks for the obstacle on the entry itself, which suits the doors made by door(). In the house
  // the entry is a hinge, so those tests use the returned obstacle instead.
  bool blocks(OpenRespectiveDoor& d, std::size_t i) {
    return leaf(d, i).get_component<engine::NavMeshObstacle>()->enabled();
  }
  // The list given must have an entry for each leaf, as it is read by the leaf's index.
  bool swung(OpenRespectiveDoor& d, const std::vector<Vec3>& to) {
    for (std::size_t i = 0; i < d.Doors.size(); ++i)
      if (!turned_to(leaf(d, i), to[i])) return false;
    return true;
  }
};

TEST_F(DoorsAndTriggersTest, TheDoorButtonSwingsTheLeavesOpenAndShutAndTheShutDoorBlocksPaths) {
  OpenRespectiveDoor& d = door();
  world.frame();
  EXPECT_TRUE(blocks(d, 0) && blocks(d, 1));

  d.opendoors();
  EXPECT_EQ(d.Open, 1);
  EXPECT_EQ(effects("Door"), 1u);
  EXPECT_FALSE(blocks(d, 0) || blocks(d, 1));
  world.run_for(1.0);
  EXPECT_FALSE(swung(d, d.DoorOpenPositions));  // 1.5 s to swing
  world.run_for(0.6);
  EXPECT_TRUE(swung(d, d.DoorOpenPositions));

  d.opendoors();
  EXPECT_EQ(d.Open, 0);
  // The obstacles come back at the press, while the leaves are still swinging shut.
  EXPECT_TRUE(blocks(d, 0) && blocks(d, 1));
  world.run_for(1.6);
  EXPECT_TRUE(swung(d, d.DoorClosePosition));
  EXPECT_EQ(effects("Door"), 2u);

  // Pressed again half-way through a swing: the new swing takes over from where it is.
  d.opendoors();
  world.run_for(0.7);
  d.opendoors();
  // The closing swing takes its full 1.5 seconds although it starts from part-way, so 1.0 is too
  // early and 1.6 is enough. Had the first swing kept running, it would have pulled the leaves
  // back open.
  world.run_for(1.0);
  EXPECT_FALSE(swung(d, d.DoorClosePosition));
  world.run_for(0.6);
  EXPECT_TRUE(swung(d, d.DoorClosePosition));
  EXPECT_EQ(d.Open, 0);
}

TEST_F(DoorsAndTriggersTest, AShutDoorHoldsAWalkerBackUntilItIsOpened) {
  auto [d, obstacle] = house_with_a_door();
  engine::GameObject& clown = world.create_object("Clown");
  clown.transform().set_position({-5, 0, 0});
  auto& agent = clown.add_component<engine::NavMeshAgent>();
  agent.radius = 0.3f;
  agent.speed = 2;

  world.frame();
  ASSERT_TRUE(agent.set_destination({5, 0, 0}));
  // Eight seconds at speed 2 would cover 16 units, and the goal is 10 away, so the door and not
  // the time keeps the walker on its side.
  world.run_for(8);
  EXPECT_LT(clown.transform().position().x, 0.0f);

  // Opening lifts the leaf's obstacle at once, not only once the swing has come to rest.
  d.opendoors();
  EXPECT_FALSE(obstacle.enabled());
  // No new destination is given: the walker has to take the opened way by itself.
  world.run_for(8);
  EXPECT_GT(clown.transform().position().x, 4.5f);

  // Shut again behind it: the way back is barred once the leaf has come to rest.
  d.opendoors();
  EXPECT_TRUE(obstacle.enabled());
  // The swing needs 1.5 seconds; the rest lets the obstacle settle and be cut into the mesh. The
  // check that follows makes sure of it before the walker is sent back, or it might still find a
  // path.
  world.run_for(2.5);
  ASSERT_TRUE(obstacle.is_baked_in());
  agent.set_destination({-5, 0, 0});
  world.run_for(8);
  EXPECT_GT(clown.transform().position().x, 0.0f);
}

TEST_F(DoorsAndTriggersTest, AChildWalkingUpToAShutDoorOpensItAndGoesThrough) {
  auto [d, obstacle] = house_with_a_door();
  engine::GameObject& child = world.create_object("Baby");
  child.set_tag("Child");
  child.transform().set_position({-5, 0, 0});
  child.add_component<engine::Rigidbody>();
  // The door notices the child through this collider and its tag. The trigger reaches one unit
  // into the room, so the door opens before the child gets to the leaf.
  child.add_component<engine::BoxCollider>().size = {0.4f, 1, 0.4f};
  auto& agent = child.add_component<engine::NavMeshAgent>();
  agent.radius = 0.3f;
  agent.speed = 2;
  world.frame();
  ASSERT_TRUE(agent.set_destination({5, 0, 0}));
  // The 10 units take 5 seconds at speed 2, which leaves as much again for waiting at the door.
  world.run_for(10);
  EXPECT_EQ(log.count("Child Triggered"), 1u);
  EXPECT_EQ(d.Open, 1);
  EXPECT_FALSE(obstacle.enabled());
  EXPECT_GT(child.transform().position().x, 4.5f);
}

TEST_F(DoorsAndTriggersTest, ADoorThatStartsOpenClosesFirstAndLetsPathsThroughUntilThen) {
  OpenRespectiveDoor& d = door(1);
  world.frame();
  EXPECT_FALSE(blocks(d, 0));
  // With Open at 1 the first press counts as a close, so it goes to 0 and not to 1.
  d.opendoors();
  EXPECT_EQ(d.Open, 0);
  world.run_for(1.6);
  EXPECT_TRUE(swung(d, d.DoorClosePosition));
  EXPECT_TRUE(blocks(d, 0));
}

TEST_F(DoorsAndTriggersTest, ADoorInNeitherStateOnlyPlaysTheSound) {
  OpenRespectiveDoor& d = door(2);
  // A pose that is neither open nor shut, so a swing in either direction would show.
  leaf(d, 0).transform().set_local_euler_angles({0, 45, 0});
  world.frame();
  // Remembered instead of assumed: the test claims just that the press leaves the obstacle as it
  // was.
  const bool blocked = blocks(d, 0);
  d.opendoors();
  world.run_for(1.6);
  EXPECT_EQ(d.Open, 2);
  EXPECT_TRUE(turned_to(leaf(d, 0), {0, 45, 0}));
  EXPECT_EQ(blocks(d, 0), blocked);
  EXPECT_EQ(effects("Door"), 1u);
}

TEST_F(DoorsAndTriggersTest, ALockedDoorRattlesUntilTheLevelsFirstItemIsGone) {
  struct Case {
    const char* how;
    bool destroy;  // taken through ItemToGrab, else hidden
  };
  for (const Case c : {Case{"hidden", false}, Case{"destroyed", true}}) {
    SCOPED_TRACE(c.how);
    play_level(3);
    // The lock looks at the first item on the level's list, so the bear of this round must not
    // stand behind an earlier one.
    level(3).itemsToSteal.clear();
    engine::GameObject& bear = add_item(3, "Bear");
    bear.add_component<ItemToGrab>();
    OpenRespectiveDoor& d = door(0, true);
    world.frame();
    bear.set_active(true);  // handed out
    // The sound counts run on through both cases, so later checks compare against these values.
    const std::size_t locked = effects("LockedLock"), swung_before = effects("Door");

    d.opendoors();
    EXPECT_EQ(d.Open, 0);
    EXPECT_EQ(effects("LockedLock"), locked + 1);
    // The refused press plays the lock sound in place of the door sound and leaves the obstacle
    // up.
    EXPECT_EQ(effects("Door"), swung_before);
    EXPECT_TRUE(blocks(d, 0));

    if (c.destroy) {
      // The item is removed only at the end of the frame, yet the press that follows in the same
      // frame must already treat it as gone.
      bear.get_component<ItemToGrab>()->GrabThisItem();
    } else {
      bear.set_active(false);
    }
    // Gone already in the frame it is taken, and after its removal.
    d.opendoors();
    EXPECT_EQ(d.Open, 1);
    world.frame();
    d.opendoors();
    EXPECT_EQ(d.Open, 0);
    EXPECT_EQ(effects("LockedLock"), locked + 1);
    // One opening and one closing since the refusal make two door sounds, and no further lock
    // sound.
    EXPECT_EQ(effects("Door"), swung_before + 2);
    world.destroy_immediate(d.game_object());
  }

  // A locked door on a level without items to steal opens.
  play_level(6);
  // With no item to wait for, the lock does not hold the door, which keeps such a level from being
  // stuck.
  OpenRespectiveDoor& d = door(0, true);
  d.opendoors();
  EXPECT_EQ(d.Open, 1);
}

TEST_F(DoorsAndTriggersTest, AChildOpensTheDoorEveryTimeItWalksInWithoutASound) {
  OpenRespectiveDoor& d = door(0, true);
  play_level(3);
  add_item(3, "Bear").set_active(true);  // locked and the item is out: still no bar to a child
  engine::GameObject& child = walker("Child");
  engine::GameObject& player = walker("Player");
  world.frame();

  walk_in(child);
  EXPECT_EQ(log.count("Child Triggered"), 1u);
  EXPECT_EQ(d.Open, 1);
  EXPECT_FALSE(blocks(d, 0));
  world.run_for(1.6);
  EXPECT_TRUE(swung(d, d.DoorOpenPositions));
  walk_out(child);

  // Already open, pushed half shut by hand: the child sends the leaves open again.
  leaf(d, 0).transform().set_local_euler_angles({0, 30, 0});
  // Open is already 1 here, so the leaves can only reach their open pose if the entry starts a new
  // swing regardless of the state.
  walk_in(child);
  EXPECT_EQ(log.count("Child Triggered"), 2u);
  EXPECT_EQ(d.Open, 1);
  world.run_for(1.6);
  EXPECT_TRUE(swung(d, d.DoorOpenPositions));
  EXPECT_EQ(effects("Door") + effects("LockedLock"), 0u);

  walk_through(player);
  EXPECT_EQ(log.count("Child Triggered"), 2u);
}

TEST_F(DoorsAndTriggersTest, TheFirstRoomAdvancesLevelOneOnEveryEntryAndEndsLevelSix) {
  zone<FirstEnter>("FirstEnter");
  engine::GameObject& player = walker("Player");
  engine::GameObject& child = walker("Child");
  play_level(1);
  // The child goes first, while the objective is still empty, to show that its entry does not
  // count.
  walk_through(child);
  EXPECT_EQ(ui->HUDObjective->text, "");
  walk_through(player);
  EXPECT_EQ(ui->HUDObjective->text, "first task");
  walk_through(player);
  EXPECT_EQ(ui->HUDObjective->text, "second task");
  EXPECT_FALSE(end_cam_started(1));

  for (int number : {2, 6}) {
    play_level(number);
    walk_through(player);
    EXPECT_EQ(end_cam_started(number), number == 6) << "level " << number;
  }
  // Unchanged after levels 2 and 6, so the zone moves the objective on only when level 1 is
  // played.
  EXPECT_EQ(ui->HUDObjective->text, "second task");
}

TEST_F(DoorsAndTriggersTest, TheMarkerFiresOnceAndEndsOnlyLevelThree) {
  for (int number : {2, 3}) {
    SCOPED_TRACE("level " + std::to_string(number));
    play_level(number);
    log.clear();
    // A fresh marker for each level, because check stays true once set and a used marker would not
    // fire again.
    auto& marker = zone<MarkerControllerScript>("Marker");
    engine::GameObject& player = walker("Player");
    EXPECT_FALSE(marker.check);
    walk_through(player);
    EXPECT_TRUE(marker.check);
    EXPECT_EQ(log.count("Game Complete Stats Run"), 1u);
    // On level 2 the marker still fires and logs; only the end of the level depends on the number.
    EXPECT_EQ(end_cam_started(number), number == 3);

    // Switched off so that a second firing would be seen as the camera starting again.
    level(number).EndCam->set_active(false);
    walk_through(player);
    EXPECT_EQ(log.count("Game Complete Stats Run"), 1u);
    EXPECT_FALSE(end_cam_started(number));
    world.destroy_immediate(marker.game_object());
    world.destroy_immediate(player);
  }
}

TEST_F(DoorsAndTriggersTest, TheCatchZoneEndsLevelThreeOnEveryPlayerEntry) {
  zone<FirstCatch>("FirstCatch");
  engine::GameObject& player = walker("Player");
  engine::GameObject& child = walker("Child");
  play_level(4);
  walk_through(player);
  EXPECT_FALSE(end_cam_started(4));
  play_level(3);
  walk_through(child);
  EXPECT_FALSE(end_cam_started(3));
  walk_through(player);
  EXPECT_TRUE(end_cam_started(3));
  // The camera is reset and the same player enters again. This zone keeps no mark of having fired,
  // so the level's end starts anew, unlike with the marker.
  level(3).EndCam->set_active(false);
  walk_through(player);
  EXPECT_TRUE(end_cam_started(3));
}

TEST_F(DoorsAndTriggersTest, RunningOutOfHitPointsFailsTheLevel) {
  engine::GameObject& player = world.create_object("Player");
  auto& hp = player.add_component<kit::HitPoints>();
  player.add_component<Health>();
  timer->StartCountdown(100);
  world.run_frames(3);
  EXPECT_FALSE(log.contains("Level    Failed     Health"));
  EXPECT_TRUE(timer->is_counting());

  hp.hit_points = 0;  // exactly none left
  world.run_frames(3);
  // Three frames at zero give three lines: the check reports on each frame, not once. The earlier
  // three frames with points left gave none.
  EXPECT_EQ(log.count("Level    Failed     Health"), 3u);
  EXPECT_FALSE(timer->is_counting());  // the failed sequence has begun
}

TEST_F(DoorsAndTriggersTest, TheSecurityCameraSwivelsAndCatchesThePlayerOnce) {
  engine::GameObject& head = world.create_object("Head");
  auto& cam = zone<CCTVCameraHandling>("CCTV");
  cam.CameraMovingPart = &head;
  auto& alarm = cam.game_object().add_component<engine::AudioSource>();
  engine::AudioClip siren{"Siren", 10};
  alarm.set_clip(&siren);
  // Starts disabled, so the alarm can be heard only if the catch enables it.
  alarm.set_enabled(false);
  int caught = 0;
  ui->OnCameraCaught.add_listener([&caught] { ++caught; });
  engine::GameObject& player = walker("Player");

  // A frame's step off either end of the swing.
  constexpr float kFrame = 0.05f;
  // The head takes 6 seconds each way: at 3 it is at neither end, at 6 at the far end and at 12
  // back at the start. The player waits far off meanwhile.
  world.run_for(3.0);
  EXPECT_FALSE(turned_to(head, {0, 0, 0}, kFrame));
  EXPECT_FALSE(turned_to(head, {-4.8f, 50, -31.43f}, kFrame));
  world.run_for(3.0);
  EXPECT_TRUE(turned_to(head, {-4.8f, 50, -31.43f}, kFrame));
  world.run_for(6.0);
  EXPECT_TRUE(turned_to(head, {0, 0, 0}, kFrame));  // and back

  walk_in(player);
  EXPECT_TRUE(cam.check);
  EXPECT_EQ(log.count("CaughtByCamera"), 1u);
  EXPECT_EQ(caught, 1);
  EXPECT_TRUE(alarm.enabled());
  EXPECT_TRUE(alarm.is_playing());
  // The alarm switches itself off within about two seconds although the player is still inside the
  // zone.
  world.run_for(2.1);
  EXPECT_FALSE(alarm.enabled());
  EXPECT_FALSE(alarm.is_playing());

  walk_out(player);
  // A true second entry, yet check is already set, so there is no new log line, event or alarm.
  walk_in(player);
  EXPECT_EQ(log.count("CaughtByCamera"), 1u);
  EXPECT_EQ(caught, 1);
  EXPECT_FALSE(alarm.is_playing());
  EXPECT_FALSE(turned_to(head, {0, 0, 0}, kFrame));  // the swivel goes on
}

TEST_F(DoorsAndTriggersTest, TheBabyDrinksOnRequest) {
  engine::GameObject& baby = world.create_object("Baby");
  auto& animator = baby.add_component<engine::Animator>();
  auto& controller = baby.add_component<BabyController>();
  // The controller is not handed its animator; this frame gives it the chance to find the one on
  // its own object.
  world.frame();
  EXPECT_EQ(controller.anim.get(), &animator);
  controller.OnDrink();
  EXPECT_TRUE(animator.is_trigger_set("drink"));
}

TEST_F(DoorsAndTriggersTest, TheSkyTurnsWithGameTimeAndStandsStillAtTimeScaleZero) {
  engine::Material sky("Sky", "Skybox");
  auto& settings = world.create_object("RenderSettings").add_component<engine::RenderSettings>();
  settings.set_sky_material(&sky);
  world.create_object("Sky").add_component<SkyRotation>();
  world.run_for(4.0);
  const float turned = sky.get_float("_Rotation");
  // The angle is half a degree per second of game time, about 2 after 4 seconds. It is compared
  // with the world's own clock because whole frames need not add up to exactly 4.
  EXPECT_NEAR(turned, static_cast<float>(world.time().time) * 0.5f, 1e-4f);
  EXPECT_GT(turned, 1.9f);
  world.set_time_scale(0);
  // The frames go on but game time does not, so the angle must stay exactly as it was.
  world.run_for(3.0);
  EXPECT_FLOAT_EQ(sky.get_float("_Rotation"), turned);
}

}  // namespace
}  // namespace game
