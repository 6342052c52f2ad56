/*
 * Puts the crosshair probe in a small scene and checks what it shows, stores and triggers. A test
 * places boxes on the ray's axis, runs a frame so the probe casts its ray and keeps a target, then
 * calls a button handler directly and looks at the level's count, the sounds, the log and the end
 * camera. The frame has to come before the press, because the handlers work on the stored target
 * and cast no ray of their own. The fixture fills the probe's fields by hand, so a test can also
 * overwrite the count, the ray length or a target to reach a state directly.
 */
#include "game/interaction/change_dot.h"

#include "engine/render/mesh_renderer.h"
#include "game/interaction/interaction_test_support.h"
#include "game/interaction/item_to_grab.h"
#include "game/interaction/open_respective_door.h"
#include "kit/pickups.h"
#include "kit/weapon.h"
#include "kit/weapon_holder.h"

namespace game {
namespace {

using engine::Vec3;
using interaction_test::kInteractableLayer;

// The distance is held against a small tolerance because rotated vectors carry rounding error and
// would seldom be exactly equal.
bool near(Vec3 a, Vec3 b) { return (a - b).length() < 1e-3f; }

// The player's camera at the origin looking along +z, the probe with its crosshair and
// buttons, the lever's light and bulb. Things to look at are put straight ahead.
class ChangeDotTest : public interaction_test::InteractionWorld {
 protected:
  // The base set-up runs first, since the objects below are created in its world. No frame is run
  // here: the probe counts the level's items no earlier than the first frame, which lets a test
  // choose a level and add items after this.
  void SetUp() override {
    InteractionWorld::SetUp();
    eye = &world.create_object("PlayerCam");
    engine::GameObject& hud = world.create_object("vUi");
    cross = &world.create_object("cross", &hud.transform()).add_component<engine::Image>();
    // The buttons and the light start inactive, so finding one active later means that something
    // under test switched it on.
    door_button = &inactive("GeneralDoorButton", &hud.transform());
    grab_button = &inactive("GrabButton", &hud.transform());
    use_button = &inactive("InteractableButon", &hud.transform());
    light = &inactive("CoffageLight");
    bulb = &world.create_object("LightBulb").add_component<engine::MeshRenderer>();

    probe = &world.create_object("ChangeDot").add_component<ChangeDot>();
    probe->camera = eye;
    // A reach of 5 covers the distances the tests use, from 1 to 3 units; one test shortens it to
    // put an object out of range.
    probe->rayLength = 5;
    probe->cross = cross;
    probe->GeneralDoorButton = door_button;
    probe->GrabButton = grab_button;
    probe->InteractableButon = use_button;
    probe->CoffageLight = light;
    probe->LightBulb = &bulb->game_object();
  }

  // Something to look at, `z` metres ahead.
  engine::GameObject& ahead(const std::string& name, float z, int layer, const std::string& tag) {
    return box(name, {0, 0, z}, layer, tag);
  }
  // Half a turn about the vertical axis points the ray along -z, where the tests place nothing.
  // The objects ahead can stay where they are.
  void look_at_nothing() { eye->transform().set_euler_angles({0, 180, 0}); }
  void look_ahead() { eye->transform().set_euler_angles({0, 0, 0}); }

  // The defaulted comparison lets one expectation check all three buttons, so a button that
  // wrongly stayed on is noticed along with one that failed to appear. The order is door, grab,
  // use.
  struct Shown {
    bool door, grab, use;
    bool operator==(const Shown&) const = default;
  };
  Shown shown() const {
    return {door_button->active_self(), grab_button->active_self(), use_button->active_self()};
  }

  // A weapon pick-up the kit hands to the player's weapon holder.
  engine::GameObject& weapon_pickup(const std::string& name, float z) {
    // The "Usable" tag makes the probe store this object as its grab target; without it the grab
    // handler would never receive the pick-up.
    engine::GameObject& go = ahead(name, z, kInteractableLayer, "Usable");
    go.add_component<kit::WeaponPickup>().slot = kit::WeaponSlot::Firearm;
    return go;
  }

  // The player's weapon holder with a holstered firearm, for the kit's pick-ups.
  kit::Firearm& give_player_a_gun() {
    engine::GameObject& rig = world.create_object("FPSPlayer");
    rig.add_component<kit::WeaponHolder>();
    engine::GameObject& gun = inactive("Gun", &rig.transform());
    return gun.add_component<kit::Firearm>();
  }

  // Plain pointers to objects that live in the world, filled in by SetUp; the fixture does not own
  // or delete them.
  engine::GameObject* eye = nullptr;
  engine::Image* cross = nullptr;
  engine::GameObject* door_button = nullptr;
  engine::GameObject* grab_button = nullptr;
  engine::GameObject* use_button = nullptr;
  engine::GameObject* light = nullptr;
  engine::MeshRenderer* bulb = nullptr;
  ChangeDot* probe = nullptr;
};

// Two of the three items belong to level 2, the level being played, so the expected count is 2 and
// not 3. The second probe is wired like the first because it takes part in the same frame;
// Instance must still be the first one afterwards.
TEST_F(ChangeDotTest, TheFirstProbeRegistersAndCountsTheLevelsItems) {
  play_level(2);
  add_item(2, "Doll");
  add_item(2, "Bear");
  add_item(1, "Pickup");
  auto& second = world.create_object("SecondProbe").add_component<ChangeDot>();
  second.camera = eye;
  second.cross = cross;
  second.GeneralDoorButton = door_button;
  second.GrabButton = grab_button;
  second.InteractableButon = use_button;
  world.frame();
  EXPECT_EQ(ChangeDot::Instance.get(), probe);
  EXPECT_EQ(probe->LevelPickables, 2);
}

// One row of the probe table: the layer and tag of the object ahead, then the expected dot,
// buttons and whether an "Out check" line is logged.
struct ProbeCase {
  const char* what;
  int layer;
  const char* tag;
  engine::Color dot;
  bool door, grab, use;
  bool out_check;
};

// The layer alone decides the colour of the dot, and the tag then picks the button. The last row
// shows the difference: an untagged object on the layer gives a red dot but no button and no
// target.
TEST_F(ChangeDotTest, WhatTheRayMeetsDecidesTheDotAndTheButton) {
  const ProbeCase cases[] = {
      {"door off the interactable layer", 0, "door", ChangeDot::kWhite, false, false, false, true},
      {"door", kInteractableLayer, "door", ChangeDot::kRed, true, false, false, false},
      {"usable", kInteractableLayer, "Usable", ChangeDot::kRed, false, true, false, false},
      {"interactable", kInteractableLayer, "Interactable", ChangeDot::kRed, false, false, true,
       false},
      {"untagged interactable", kInteractableLayer, "Untagged", ChangeDot::kRed, false, false,
       false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a frame that met nothing.
    look_at_nothing();
    // Buttons and targets outlast the object that caused them, so a row must begin with a miss.
    // Without this frame the door button from the second row would still be showing in the third.
    world.frame();
    ASSERT_EQ(shown(), (Shown{false, false, false}));
    // A name of its own for each row, Thing0 to Thing4, ties the counted log lines to the object
    // of that row.
    const std::string name = "Thing" + std::to_string(n++);
    engine::GameObject& thing = ahead(name, 3, c.layer, c.tag);
    look_ahead();
    // Cleared just before the frame, so a count of 1 means one line from one ray.
    log.clear();
    world.frame();
    EXPECT_EQ(cross->color(), c.dot);
    EXPECT_EQ(shown(), (Shown{c.door, c.grab, c.use}));
    EXPECT_EQ(log.count(name + "In check"), 1u);
    EXPECT_EQ(log.count(name + "Out check"), c.out_check ? 1u : 0u);
    EXPECT_EQ(probe->GeneralDoor.get(), c.door ? &thing : nullptr);
    EXPECT_EQ(probe->GrabObject.get(), c.grab ? &thing : nullptr);
    EXPECT_EQ(probe->InteractableObject.get(), c.use ? &thing : nullptr);
    // The rows place their objects at the same distance, so this one has to go before the next
    // appears or the ray could meet the wrong box.
    world.destroy_immediate(thing);
  }
  // Nothing in reach: white, nothing shown, nothing logged.
  look_at_nothing();
  log.clear();
  world.frame();
  EXPECT_EQ(cross->color(), ChangeDot::kWhite);
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(ChangeDotTest, OnlyAMissOrAPlainObjectHidesTheButtonsAndForgetsTheTargets) {
  engine::GameObject& door = ahead("Door", 3, kInteractableLayer, "door");
  world.frame();
  ASSERT_EQ(shown(), (Shown{true, false, false}));

  // An untagged object on the layer keeps everything as it was.
  engine::GameObject& panel = ahead("Panel", 2, kInteractableLayer, "Untagged");
  // The panel at 2 stands before the door at 3, so the ray ends at the panel although the door is
  // still there.
  world.frame();
  EXPECT_EQ(shown(), (Shown{true, false, false}));
  EXPECT_EQ(probe->GeneralDoor.get(), &door);
  world.destroy_immediate(panel);

  // From the door straight to a usable object: both buttons and both targets stay.
  engine::GameObject& doll = ahead("Doll", 2, kInteractableLayer, "Usable");
  // The ray no longer reaches the door, yet its button stays: a tagged hit switches on its own
  // button and does not switch off the others.
  world.frame();
  EXPECT_EQ(shown(), (Shown{true, true, false}));
  EXPECT_EQ(probe->GeneralDoor.get(), &door);
  EXPECT_EQ(probe->GrabObject.get(), &doll);

  // Something off the layer clears both.
  engine::GameObject& wall = ahead("Wall", 1, 0, "Untagged");
  world.frame();
  EXPECT_EQ(shown(), (Shown{false, false, false}));
  EXPECT_FALSE(probe->GeneralDoor);
  EXPECT_FALSE(probe->GrabObject);
  world.destroy_immediate(wall);

  // Beyond the ray's length counts as nothing.
  probe->rayLength = 1;
  // With the wall gone the doll at 2 is nearest again, and a ray of length 1 ends before it. A
  // longer ray would bring the grab button back.
  world.frame();
  EXPECT_EQ(shown(), (Shown{false, false, false}));
  EXPECT_EQ(cross->color(), ChangeDot::kWhite);
}

// A time scale of 0 stops game time but must not stop the probe's per-frame work, or the buttons
// would freeze in a paused game.
TEST_F(ChangeDotTest, TheProbeRunsOnWhileTheGameStandsStill) {
  ahead("Door", 3, kInteractableLayer, "door");
  world.set_time_scale(0);
  world.frame();
  EXPECT_EQ(shown(), (Shown{true, false, false}));
}

// Both items share one position, which works because the bear stays inactive until the doll is
// taken, leaving the ray one of them to meet at a time.
TEST_F(ChangeDotTest, DollsAndBearsAreTakenThroughTheirItemAndCounted) {
  play_level(2);
  engine::GameObject& doll = add_item(2, "Doll");
  engine::GameObject& bear = add_item(2, "Bear");
  doll.add_component<engine::BoxCollider>();
  doll.set_layer(kInteractableLayer);
  doll.set_tag("Usable");
  doll.transform().set_position({0, 0, 2});
  auto& doll_item = doll.add_component<ItemToGrab>();
  bear.add_component<engine::BoxCollider>();
  bear.set_layer(kInteractableLayer);
  bear.set_tag("Usable");
  bear.transform().set_position({0, 0, 2});
  bear.add_component<ItemToGrab>();
  // This frame takes the count, 2, before an item has been handed out; items that are still
  // inactive count too.
  world.frame();
  ASSERT_EQ(probe->LevelPickables, 2);

  // Handing out makes the doll active, and the next frame lets the ray find it. Pressing before
  // that frame would act on an empty target.
  handler->ItemToSteal();  // the doll is handed out
  world.frame();
  ASSERT_EQ(probe->GrabObject.get(), &doll);
  log.clear();
  probe->OnGrabObjectButtonClick();
  EXPECT_TRUE(doll_item.Grabbed);
  EXPECT_EQ(probe->LevelPickables, 1);
  EXPECT_TRUE(bear.active_self());  // the next item comes out
  EXPECT_EQ(effects("grab"), 1u);
  EXPECT_EQ(log.texts().front(), "Grabber");

  // The doll goes at the end of the frame; the frame after, the ray meets the bear behind it.
  world.run_frames(2);
  EXPECT_FALSE(world.find("Doll"));
  ASSERT_EQ(probe->GrabObject.get(), &bear);
  // The count goes from 1 to 0 here, the value that ends levels 1, 3 and 4.
  probe->OnGrabObjectButtonClick();
  EXPECT_EQ(probe->LevelPickables, 0);
  // Level 2 does not end from the probe.
  EXPECT_FALSE(end_cam_started(2));
  world.run_frames(2);
  EXPECT_EQ(shown(), (Shown{false, false, false}));
}

TEST_F(ChangeDotTest, OnLevelsOneThreeAndFourTheLastTakeEndsTheLevel) {
  for (int number : {1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE("level " + std::to_string(number));
    play_level(number);
    // Switched off beforehand so that a started end camera can only come from the press below.
    level(number).EndCam->set_active(false);
    // Set by hand so that a single take brings the count from 1 to 0, whatever items the level
    // holds.
    probe->LevelPickables = 1;
    engine::GameObject& bear = ahead("Bear", 2, kInteractableLayer, "Usable");
    bear.add_component<ItemToGrab>();
    world.frame();
    probe->OnGrabObjectButtonClick();
    const bool ends = number == 1 || number == 3 || number == 4;
    EXPECT_EQ(end_cam_started(number), ends);
    // The taken bear is removed at the end of a frame; without this one it would still stand where
    // the next round puts its own.
    world.frame();
  }
}

TEST_F(ChangeDotTest, APickupOnLevelOneShowsTheShootingControlsAndIsTheLastItem) {
  give_player_a_gun();
  engine::GameObject& pickup = weapon_pickup("Pickup", 2);
  // Listed before the first frame, so the probe counts it and the single take brings the level
  // from 1 to 0.
  level(1).itemsToSteal.push_back(&pickup);
  world.frame();
  ASSERT_EQ(probe->LevelPickables, 1);
  ASSERT_EQ(probe->GrabObject.get(), &pickup);

  probe->OnGrabObjectButtonClick();
  EXPECT_TRUE(pickup.get_component<kit::WeaponPickup>()->taken());
  EXPECT_TRUE(ui->ShootingPanel->active_self());
  EXPECT_EQ(probe->LevelPickables, 0);
  EXPECT_TRUE(end_cam_started(1));
  EXPECT_EQ(effects("grab"), 1u);
  world.frame();
  EXPECT_FALSE(world.find("Pickup"));
}

TEST_F(ChangeDotTest, AmmunitionIsCreditedAndLogged) {
  play_level(4);
  // Two listed items make the count 2, so taking the ammunition leaves 1 and the level goes on.
  // The object picked up below is a separate one with the same name, which suffices because the
  // handler goes by name.
  add_item(4, "Ammo_AK47");
  add_item(4, "Doll");
  kit::Firearm& gun = give_player_a_gun();
  const int reserve = gun.reserve_ammo;
  engine::GameObject& ammo = ahead("Ammo_AK47", 2, kInteractableLayer, "Usable");
  ammo.add_component<kit::AmmoPickup>().rounds = 30;
  world.frame();
  log.clear();
  probe->OnGrabObjectButtonClick();
  // The whole list is compared, so an extra line or a changed order fails too. The log was cleared
  // after the frame because the probe writes its own line on a hit.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Grabber", "Check C=Grabber",
                                                   "items to steal are present.........."}));
  EXPECT_EQ(gun.reserve_ammo, reserve + 30);
  EXPECT_EQ(probe->LevelPickables, 1);
  EXPECT_FALSE(end_cam_started(4));
}

TEST_F(ChangeDotTest, OtherNamesAndAnEmptyTargetTakeNothing) {
  play_level(3);
  add_item(3, "Doll");
  ahead("Vase", 2, kInteractableLayer, "Usable");
  world.frame();
  // "Vase" is not a name the handler takes, so the count stays at 1, and with an item left the
  // level does not end.
  probe->OnGrabObjectButtonClick();
  EXPECT_EQ(probe->LevelPickables, 1);
  EXPECT_EQ(effects("grab"), 0u);
  EXPECT_FALSE(end_cam_started(3));

  // Past the level's count, any other name still ends levels 1, 3 and 4.
  probe->LevelPickables = 0;
  probe->OnGrabObjectButtonClick();
  EXPECT_TRUE(end_cam_started(3));

  // An empty target: the press does nothing.
  level(3).EndCam->set_active(false);
  // No frame runs after the target is emptied, as the probe would store the vase again. The count
  // is still 0, so the empty target alone keeps the level from ending.
  probe->GrabObject = nullptr;
  probe->OnGrabObjectButtonClick();
  EXPECT_FALSE(end_cam_started(3));
  probe->InteractableObject = nullptr;
  probe->OnInteractableButtonClick();
  probe->GeneralDoor = nullptr;
  probe->OnDoorOpenerButtonClick();
  EXPECT_EQ(effects("Door"), 0u);
}

TEST_F(ChangeDotTest, AStealableItemWithoutItsComponentIsReportedAndNotCounted) {
  play_level(3);
  add_item(3, "Doll");
  ahead("Doll", 2, kInteractableLayer, "Usable");  // no ItemToGrab
  world.frame();
  // The missing component raises an error that leaves the count at 1 and plays no sound, so a
  // failed take cannot bring the level nearer its end.
  EXPECT_THROW(probe->OnGrabObjectButtonClick(), engine::MissingReference);
  EXPECT_EQ(probe->LevelPickables, 1);
  EXPECT_EQ(effects("grab"), 0u);
}

TEST_F(ChangeDotTest, TheLeverPowersTheHouse) {
  play_level(2);
  engine::GameObject& fuse = inactive("FuseBox");
  level(2).interactables = {&fuse};
  engine::GameObject& lever = ahead("Lever", 2, kInteractableLayer, "Interactable");
  engine::GameObject& handle = world.create_object("Handle", &lever.transform());
  world.frame();
  ASSERT_EQ(probe->InteractableObject.get(), &lever);
  // The first objective is brought up beforehand, so the lever's own step is visible as the change
  // from "first task" to "second task".
  handler->AddObjective();
  ASSERT_EQ(ui->HUDObjective->text, "first task");

  probe->OnInteractableButtonClick();
  EXPECT_TRUE(fuse.active_self());
  EXPECT_EQ(effects("PowerButton"), 1u);
  EXPECT_TRUE(light->active_self());
  EXPECT_EQ(bulb->material().get_color("_Color"), ChangeDot::kBulbYellow);
  EXPECT_EQ(ui->HUDObjective->text, "second task");

  // The handle turns to (0, 90, 180) over one second.
  const engine::Quat goal = engine::Quat::euler({0, 90, 180});
  // Half of the one-second turn must not have arrived yet; the further 0.6 makes 1.1 seconds, a
  // little past the end to allow for frame steps.
  world.run_for(0.5);
  EXPECT_FALSE(near(handle.transform().local_rotation() * Vec3::up(), goal * Vec3::up()));
  world.run_for(0.6);
  EXPECT_TRUE(near(handle.transform().local_rotation() * Vec3::up(), goal * Vec3::up()));
  // Up and forward together fix a rotation. Up alone would not notice a handle wrongly turned
  // about its own up axis.
  EXPECT_TRUE(near(handle.transform().local_rotation() * Vec3::forward(), goal * Vec3::forward()));
}

TEST_F(ChangeDotTest, TheSleepingBagEndsOnlyTheFirstLevel) {
  ahead("sleeping bag", 2, kInteractableLayer, "Interactable");
  world.frame();
  // One stored target serves both presses. Level 3 comes first to show that the same bag does
  // nothing there.
  for (int number : {3, 1}) {
    play_level(number);
    probe->OnInteractableButtonClick();
    EXPECT_EQ(end_cam_started(number), number == 1) << "level " << number;
  }
  EXPECT_EQ(effects("PowerButton"), 0u);
}

TEST_F(ChangeDotTest, TheDoorButtonAsksTheDoorItLooksAt) {
  engine::GameObject& door = ahead("Door", 2, kInteractableLayer, "door");
  engine::GameObject& leaf = world.create_object("Leaf", &door.transform());
  auto& opener = door.add_component<OpenRespectiveDoor>();
  opener.Doors = {&leaf};
  opener.DoorOpenPositions = {{0, 90, 0}};
  opener.DoorClosePosition = {{0, 0, 0}};
  // It carries the door tag but no door component and stands behind the door, so the ray meets it
  // once the door is gone.
  ahead("Frame", 2.5f, kInteractableLayer, "door");  // no door of its own
  world.frame();
  probe->OnDoorOpenerButtonClick();
  EXPECT_EQ(opener.Open, 1);
  EXPECT_EQ(effects("Door"), 1u);

  world.destroy_immediate(door);
  world.frame();
  ASSERT_EQ(probe->GeneralDoor->name(), "Frame");
  // A door target without its component is passed over quietly: the sound count stays at 1 and
  // nothing is thrown, unlike a stealable item without its own.
  probe->OnDoorOpenerButtonClick();
  EXPECT_EQ(effects("Door"), 1u);
}

}  // namespace
}  // namespace game
