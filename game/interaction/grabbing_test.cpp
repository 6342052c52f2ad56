/*
 * Drives the items' reach flags, PlayerManager's grab offer and press, ItemToGrab and
 * PicableScript through a small physics world. The walking tests move the player into an item's
 * trigger volume, run a few frames so that the callbacks arrive, then compare GrabMe on the item
 * with GrabObj, GrabingObject and the button on the manager's side. The press tests call
 * GrabObjects directly and look at the gun, the closing camera and the number of grab sounds.
 */
#include "game/interaction/grab_things_script.h"
#include "game/interaction/interaction_test_support.h"
#include "game/interaction/item_to_grab.h"
#include "game/interaction/picable_script.h"
#include "game/interaction/player_manager.h"

namespace game {
namespace {

using engine::Vec3;

// The player (a body with a trigger volume) walking up to items that carry their own trigger
// volume; the player's grab button and gun.
class GrabbingTest : public interaction_test::InteractionWorld {
 protected:
  // The button and the gun start inactive, so finding either one active later proves that the code
  // under test switched it on. The player starts at x = -50, well away from the items that the
  // tests place at 0.
  void SetUp() override {
    InteractionWorld::SetUp();
    button = &inactive("GrabButton");
    gun = &inactive("FPSGun");
    player = &world.create_object("Player");
    player->set_tag("Player");
    player->add_component<engine::Rigidbody>();
    auto& reach = player->add_component<engine::BoxCollider>();
    reach.is_trigger = true;
    pm = &player->add_component<PlayerManager>();
    pm->GrabButton = button;
    pm->FPSGun = gun;
    player->transform().set_position({-50, 0, 0});
  }

  // An item with a trigger volume around it, at `x` along the corridor.
  engine::GameObject& item(const std::string& name, float x, const std::string& tag) {
    // A size of 2 centred on x reaches one unit to each side, so an item at 0 covers -1 to 1 along
    // the corridor.
    engine::GameObject& go = box(name, {x, 0, 0}, 0, tag, {2, 2, 2});
    go.get_component<engine::BoxCollider>()->is_trigger = true;
    go.add_component<GrabThingsScript>();
    return go;
  }
  // Setting the position alone delivers no trigger callbacks; the frames that follow give physics
  // the steps to notice the new overlap.
  void walk_to(float x) {
    player->transform().set_position({x, 0, 0});
    world.run_frames(3);
  }
  void park() { walk_to(-50); }

  engine::GameObject* button = nullptr;
  engine::GameObject* gun = nullptr;
  engine::GameObject* player = nullptr;
  PlayerManager* pm = nullptr;
};

TEST_F(GrabbingTest, WalkingUpToAnItemOffersItAndThePressTakesIt) {
  play_level(2);
  engine::GameObject& vase = item("Vase", 0, "itemstoGrab");
  // The null entry counts as well: grabObj is expected to be 2, so one press leaves 1 and the
  // closing camera must stay off.
  level(2).itemsToSteal = {&vase, nullptr};
  world.frame();
  EXPECT_EQ(pm->grabObj, 2);
  EXPECT_EQ(PlayerManager::Instance.get(), pm);

  walk_to(0);
  EXPECT_TRUE(vase.get_component<GrabThingsScript>()->GrabMe);
  EXPECT_TRUE(pm->GrabObj);
  EXPECT_EQ(pm->GrabingObject.get(), &vase);
  EXPECT_TRUE(button->active_self());

  pm->GrabObjects();
  EXPECT_TRUE(log.contains("grabObjec===1"));
  EXPECT_FALSE(vase.active_self());
  EXPECT_FALSE(button->active_self());
  EXPECT_FALSE(pm->GrabObj);
  EXPECT_EQ(effects("grab"), 1u);
  EXPECT_FALSE(gun->active_self());
  EXPECT_FALSE(end_cam_started(2));
}

// GrabThingsScript looks only at the player's tag, so GrabMe still turns true here; the offer on
// the manager's side depends on the item's own tag too.
TEST_F(GrabbingTest, AnItemWithAnotherTagIsNeverOffered) {
  play_level(2);
  engine::GameObject& vase = item("Vase", 0, "Untagged");
  level(2).itemsToSteal = {&vase};
  walk_to(0);
  EXPECT_TRUE(vase.get_component<GrabThingsScript>()->GrabMe);
  EXPECT_FALSE(pm->GrabObj);
  EXPECT_FALSE(button->active_self());
}

TEST_F(GrabbingTest, AnyColliderLeavingHidesTheButtonButTheItemStaysInReach) {
  play_level(2);
  engine::GameObject& vase = item("Vase", 0, "itemstoGrab");
  level(2).itemsToSteal = {&vase};
  // A plain trigger beside the item that the player also stands in.
  engine::GameObject& rug = box("Rug", {0.5f, 0, 0}, 0, "Untagged", {2, 2, 2});
  // The rug covers -0.5 to 1.5 and the vase -1 to 1, so a player at 0 stands in both.
  rug.get_component<engine::BoxCollider>()->is_trigger = true;
  walk_to(0);
  ASSERT_TRUE(button->active_self());

  // The rug's volume goes away: the player's trigger hears it leave at once.
  rug.get_component<engine::BoxCollider>()->set_enabled(false);
  EXPECT_FALSE(button->active_self());
  EXPECT_TRUE(pm->GrabObj);
  EXPECT_EQ(pm->GrabingObject.get(), &vase);
  // Still standing at the item, its next stay offers it again.
  world.run_frames(2);
  EXPECT_TRUE(button->active_self());
}

// Walking away clears the item's own GrabMe, but the manager keeps GrabObj and GrabingObject,
// which is why a press made from x = -50 still hides the vase.
TEST_F(GrabbingTest, LeavingTheItemHidesTheButtonAndThePressStillTakesTheLastItem) {
  play_level(3);
  engine::GameObject& vase = item("Vase", 0, "itemstoGrab");
  level(3).itemsToSteal = {&vase};
  walk_to(0);
  ASSERT_TRUE(button->active_self());
  park();
  EXPECT_FALSE(button->active_self());
  EXPECT_FALSE(vase.get_component<GrabThingsScript>()->GrabMe);
  EXPECT_TRUE(pm->GrabObj);
  EXPECT_EQ(pm->GrabingObject.get(), &vase);
  pm->GrabObjects();
  EXPECT_FALSE(vase.active_self());
}

TEST_F(GrabbingTest, LevelFiveHandsOutTheGunAndEndsEvenWithNothingInReach) {
  play_level(5);
  // The list needs an entry, because with an empty one the press does nothing on level 5 either,
  // as the next test shows.
  add_item(5, "Gun crate");
  pm->GrabObjects();
  EXPECT_TRUE(gun->active_self());
  EXPECT_TRUE(end_cam_started(5));
  EXPECT_EQ(effects("grab"), 1u);
  EXPECT_FALSE(log.contains("grabObjec===-1"));
}

TEST_F(GrabbingTest, ALevelWithoutItemsToStealIgnoresThePressEntirely) {
  for (int number : {2, 5}) {
    play_level(number);
    // GrabObj is set by hand so that the empty item list is the only reason left for ignoring the
    // press.
    pm->GrabObj = true;
    pm->GrabObjects();
    EXPECT_TRUE(pm->GrabObj);
    EXPECT_FALSE(gun->active_self());
    EXPECT_FALSE(end_cam_started(number));
  }
  EXPECT_EQ(effects("grab"), 0u);
}

TEST_F(GrabbingTest, AnItemIsTakenAwayOnce) {
  engine::GameObject& doll = world.create_object("Doll");
  auto& taken = doll.add_component<ItemToGrab>();
  // A Ref turns empty once its object is destroyed, which tells destruction apart from mere
  // hiding.
  engine::Ref<engine::GameObject> ref = &doll;
  taken.GrabThisItem();
  EXPECT_TRUE(taken.Grabbed);
  // The second call comes before the frame ends, while the object still exists, so it is the
  // Grabbed latch that has to stop it.
  taken.GrabThisItem();
  world.frame();
  EXPECT_FALSE(ref);  // destroyed, not only hidden
}

// Level 4 is the control: hiding and the sound are expected on both levels, the enemies and the
// closing camera on level 2 alone.
TEST_F(GrabbingTest, APickUpHidesItselfAndOnLevelTwoSetsOffTheEnemiesAndTheEnd) {
  for (int number : {2, 4}) {
    SCOPED_TRACE("level " + std::to_string(number));
    play_level(number);
    engine::GameObject& clown = inactive("Clown" + std::to_string(number));
    engine::GameObject& spot = world.create_object("ClownSpot");
    spot.transform().set_position({3, 0, 7});
    level(number).Enemies = {&clown};
    level(number).EnemyPosition = {&spot.transform()};
    engine::GameObject& note = world.create_object("Note");
    auto& pickup = note.add_component<PicableScript>();
    // Played effects add up over both passes of the loop, so each pass compares with its own
    // starting count.
    const std::size_t sounds = effects("grab");
    pickup.PickUpDrowUp();
    EXPECT_FALSE(note.active_self());
    EXPECT_EQ(effects("grab"), sounds + 1);
    const bool sets_off = number == 2;
    EXPECT_EQ(clown.active_self(), sets_off);
    EXPECT_EQ(clown.transform().position() == Vec3(3, 0, 7), sets_off);
    EXPECT_EQ(end_cam_started(number), sets_off);
  }
}

TEST_F(GrabbingTest, APickedPickUpDoesNothing) {
  // On level 2 an accepted pick-up would also start the closing camera, so this level shows that
  // Picked stops everything.
  play_level(2);
  engine::GameObject& note = world.create_object("Note");
  auto& pickup = note.add_component<PicableScript>();
  pickup.Picked = true;
  pickup.PickUpDrowUp();
  EXPECT_TRUE(note.active_self());
  EXPECT_EQ(effects("grab"), 0u);
  EXPECT_FALSE(end_cam_started(2));
}

}  // namespace
}  // namespace game
