/*
 * Plays out fights, reloads and pick-ups in a small simulated world and checks their visible
 * results. Tests build a scene with the fixture's helpers, act through the weapon holder, injected
 * input or direct calls, step the world by frames or seconds, then read component state, event
 * counts, one-shot sounds and the log. Those with an NPC lay a navigation surface before creating
 * it. Time moves only when a test runs frames, so checks placed straight after a call see its
 * immediate effect.
 */
#include "kit/kit_test_support.h"

namespace kit::testing {
namespace {

using engine::Vec3;

class CombatTest : public KitTest {};

TEST_F(CombatTest, DamageToZeroRaisesDeathOnceAndEveryHitIsAnEvent) {
  HitPoints& hp = world.create_object("Someone").add_component<HitPoints>();
  int damaged = 0, died = 0;
  hp.on_damaged.add_listener([&] { ++damaged; });
  hp.on_died.add_listener([&] { ++died; });
  engine::GameObject& attacker = world.create_object("Attacker");
  struct Case {
    float amount;
    bool killed;
    float left;
    int damaged, died;
  };
  // The rows act on one HitPoints in order, so each starts where the last ended: 100, 100, 40, 0,
  // then -10. The event counts are running totals as well. Zero and negative amounts change
  // nothing and raise nothing.
  const Case cases[] = {{0, false, 100, 0, 0},
                        {-5, false, 100, 0, 0},
                        {60, false, 40, 1, 0},
                        {40, true, 0, 2, 1},      // exactly zero is death
                        {10, false, -10, 3, 1}};  // after death: hurt, no second death
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(hp.take_damage(c.amount, &attacker), c.killed);
    EXPECT_FLOAT_EQ(hp.hit_points, c.left);
    EXPECT_EQ(damaged, c.damaged);
    EXPECT_EQ(died, c.died);
  }
  EXPECT_TRUE(hp.is_dead());
  EXPECT_EQ(hp.last_damage_source().get(), &attacker);
  hp.heal(50);  // the dead stay dead
  EXPECT_FLOAT_EQ(hp.hit_points, -10);
  hp.revive();
  EXPECT_FALSE(hp.is_dead());
  EXPECT_FLOAT_EQ(hp.hit_points, 100);
}

TEST_F(CombatTest, DamageHandlingLogsAndRaisesEveryFrameAtOrBelowZero) {
  engine::GameObject& go = world.create_object("Player");
  HitPoints& hp = go.add_component<HitPoints>();
  auto& handler = go.add_component<CharacterDamageHandler>();
  int raised = 0;
  handler.on_out_of_hit_points.add_listener([&] { ++raised; });
  // The lowest whole value that still counts as alive, so the following frames must stay silent.
  hp.hit_points = 1;
  world.run_frames(3);
  EXPECT_EQ(log.count("levelFailedHandler"), 0u);
  EXPECT_EQ(raised, 0);
  // One point of damage lands exactly on zero; four frames then give four log lines and four
  // events.
  hp.take_damage(1);
  world.run_frames(4);
  EXPECT_EQ(log.count("levelFailedHandler"), 4u);
  EXPECT_EQ(raised, 4);
  hp.take_damage(5);  // below zero: the same
  world.frame();
  EXPECT_EQ(raised, 5);
  // Bound through scene data by method name, as a level's failure hook would be.
  HitPoints& other = world.create_object("Other").add_component<HitPoints>();
  auto& watcher = world.create_object("Watcher").add_component<CharacterDamageHandler>();
  // The watcher's own object carries no HitPoints, so this reference is its sole source. Those hit
  // points are above zero, which keeps it quiet in the next frame.
  watcher.hit_points = &other;
  world.frame();
  // Four lines from the run, one from the frame after the second hit, and one from this frame.
  EXPECT_EQ(log.count("levelFailedHandler"), 6u);  // only the player's handler
}

TEST_F(CombatTest, ActivatingAWeaponMakesItTheHeldOneAndPutsTheOtherAway) {
  floor();
  Rig r = rig();
  world.frame();
  EXPECT_EQ(r.holder->held(), nullptr);  // weapons start inactive
  // Setting the object active is the selection itself: the holder reports the weapon with no frame
  // in between.
  r.knife->game_object().set_active(true);
  EXPECT_EQ(r.holder->held(), r.knife);
  r.gun->game_object().set_active(true);
  EXPECT_EQ(r.holder->held(), r.gun);
  EXPECT_FALSE(r.knife->game_object().active_self());
  // From the gun the selection comes round to the knife, and the gun's place is given up without
  // an explicit deactivation.
  r.holder->SelectNext();
  EXPECT_EQ(r.holder->held(), r.knife);
  r.holder->Holster();
  EXPECT_EQ(r.holder->held(), nullptr);
  EXPECT_FALSE(r.knife->game_object().active_self());
}

TEST_F(CombatTest, TheKnifeKillsAnNpcInFrontAndItsDeathFiresOnce) {
  floor();
  nav_surface();
  Rig r = rig();
  auto& swing = r.knife->game_object().add_component<engine::Animator>();
  // The NPC stands 1.1 units ahead and is turned by 180 degrees, so it faces the player.
  NpcBehaviour& n = npc("Enemy", {0, 0, 1.1f}, 180);
  int deaths = 0;
  n.on_death.add_listener([&] { ++deaths; });
  r.knife->game_object().set_active(true);
  world.frame();
  r.holder->Fire();
  // One stab leaves 50 hit points, so the kill needs exactly one more that lands.
  EXPECT_FLOAT_EQ(n.hit_points()->hit_points, 50);
  EXPECT_EQ(r.hit_points->hit_points, 100);  // never its own wielder
  EXPECT_EQ(one_shots("kit_knife_swing"), 1);
  ASSERT_EQ(swing.triggers_set().size(), 1u);
  EXPECT_EQ(swing.triggers_set().back().name, "Swing");
  EXPECT_TRUE(n.state == NpcState::Chase || n.state == NpcState::Attack);  // it fights back
  r.holder->Fire();                                                        // still cooling down
  EXPECT_FLOAT_EQ(n.hit_points()->hit_points, 50);
  // Long enough for the knife's cool-down to end, so the next stab takes the remaining 50.
  run(0.65f);
  r.holder->Fire();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(n.state, NpcState::Dead);
  // Death has to halt the agent and switch the capsule off; with the collider gone, later stabs
  // find nothing to hit.
  EXPECT_TRUE(n.agent()->is_stopped);
  EXPECT_FALSE(n.get_component<engine::CapsuleCollider>()->enabled());
  auto* body_anim = n.get_component<engine::Animator>();
  ASSERT_FALSE(body_anim->triggers_set().empty());
  EXPECT_EQ(body_anim->triggers_set().back().name, "Die");
  run(0.65f);
  r.holder->Fire();  // the body no longer takes hits: no second death
  run(1);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(n.state, NpcState::Dead);
}

TEST_F(CombatTest, TheGunKillsAnNpcDownTheRayAndReloadsFromItsReserve) {
  floor();
  nav_surface();
  Rig r = rig();
  engine::GameObject& flash = world.create_object("Flash", &r.gun->transform());
  auto& light = flash.add_component<engine::Light>();
  light.set_enabled(false);
  r.gun->muzzle_flash = &light;
  NpcBehaviour& n = npc("Enemy", {0, 0, 8}, 180);
  // Without sight the NPC has to learn of the player in some other way than by looking.
  n.sight_range = 0;
  int deaths = 0;
  n.on_death.add_listener([&] { ++deaths; });
  r.gun->game_object().set_active(true);
  world.frame();
  r.holder->Fire();
  // The magazine starts at 30 and one shot has gone.
  EXPECT_EQ(r.gun->ammo_in_magazine, 29);
  EXPECT_EQ(r.gun->last_hit_object(), &n.game_object());
  EXPECT_TRUE(light.enabled());
  EXPECT_EQ(one_shots("kit_gunshot"), 1);
  run(0.1f);
  EXPECT_FALSE(light.enabled());  // a flash, not a lamp
  // Held fire (the HUD button kept down) shoots at the gun's rate until the NPC falls.
  r.holder->FireHeld(true);
  run(0.5f);
  r.holder->FireHeld(false);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(n.state, NpcState::Dead);
  // Kept because the exact number of shots depends on how frames fall against the firing interval;
  // the reload checks below work from it.
  const int left = r.gun->ammo_in_magazine;
  // 0.5 s holds four whole intervals of 0.12 s, so with one shot at the start at most five are
  // fired and 29 drops no lower than 24. At least two must have gone.
  EXPECT_LE(left, 27);
  EXPECT_GE(left, 24);  // 0.5 s at one shot per 0.12 s
  // R reloads: the magazine fills from the reserve after the reload time.
  in.inject_key("R", true);
  world.frame();
  // The key is down for a single frame, which is enough to start the reload.
  in.inject_key("R", false);
  EXPECT_TRUE(r.gun->reloading);
  r.holder->Fire();
  EXPECT_EQ(r.gun->ammo_in_magazine, left);  // no shots while reloading
  run(2.1f);
  EXPECT_FALSE(r.gun->reloading);
  EXPECT_EQ(r.gun->ammo_in_magazine, 30);
  // The reserve pays just for the rounds moved: with 25 left in the magazine, 5 are taken and 85
  // remain.
  EXPECT_EQ(r.gun->reserve_ammo, 90 - (30 - left));
}

TEST_F(CombatTest, AnNpcShotInTheBackTurnsOnTheShooter) {
  floor();
  nav_surface();
  Rig r = rig();
  NpcBehaviour& n = npc("Enemy", {0, 0, 8});  // faces away, +Z
  n.hearing = 0;                              // deaf: only the hit tells it
  r.gun->game_object().set_active(true);
  world.frame();
  EXPECT_EQ(n.state, NpcState::Idle);
  r.holder->Fire();
  // A single shot has to leave it alive, otherwise there would be no reaction to observe.
  EXPECT_FALSE(n.is_dead());
  EXPECT_EQ(n.state, NpcState::Chase);
  // The hit hands over the shooter's position, although the NPC has neither seen nor heard
  // anything.
  EXPECT_EQ(n.last_known_position, r.object->transform().position());
  // It comes for the shooter and, facing it now, keeps it in sight.
  EXPECT_TRUE(run_until(4, [&] { return n.sees_target; }));
}

TEST_F(CombatTest, AnEmptyGunClicksAndReloadsAndWithoutReserveStaysEmpty) {
  floor();
  Rig r = rig();
  r.gun->ammo_in_magazine = 0;
  r.gun->reserve_ammo = 5;
  r.gun->reload_time = 0.5f;
  r.gun->game_object().set_active(true);
  world.frame();
  // Pulling the trigger on an empty magazine makes the click and starts the reload by itself.
  r.holder->Fire();
  EXPECT_EQ(one_shots("kit_gun_empty"), 1);
  EXPECT_EQ(one_shots("kit_gunshot"), 0);
  EXPECT_TRUE(r.gun->reloading);
  run(0.6f);
  // A reserve smaller than the magazine is loaded whole: 5 rounds go in and 0 stay behind.
  EXPECT_EQ(r.gun->ammo_in_magazine, 5);
  EXPECT_EQ(r.gun->reserve_ammo, 0);
  // Six pulls for five rounds, spaced wider than the firing interval so that none is lost to it.
  // The sixth finds the gun empty and, with no reserve, must not begin a reload.
  for (int i = 0; i < 6; ++i) {
    r.holder->Fire();
    run(0.15f);
  }
  EXPECT_EQ(r.gun->ammo_in_magazine, 0);
  EXPECT_EQ(one_shots("kit_gunshot"), 5);
  EXPECT_FALSE(r.gun->reloading);  // nothing left to load
  EXPECT_FALSE(r.gun->reload());
}

TEST_F(CombatTest, TheMouseFiresOnlyInMouseLookAndNotWhileTheControlsAreOff) {
  floor();
  Rig r = rig();
  r.gun->game_object().set_active(true);
  world.frame();
  // Firing by mouse depends on the lock, so without it the rest of the test would prove nothing.
  ASSERT_TRUE(in.cursor_locked());
  in.inject_pointer(true, {500, 500});
  world.frame();
  in.inject_pointer(false, {500, 500});
  world.frame();
  EXPECT_GE(r.gun->uses(), 1);
  // The count is compared with itself later, so it does not matter how many shots the press above
  // gave.
  const int uses = r.gun->uses();
  // With the canvas off, half a second of held button and R key must change neither the use count
  // nor the reload state.
  r.canvas->set_enabled(false);
  world.frame();
  in.inject_pointer(true, {500, 500});
  in.inject_key("R", true);
  run(0.5f);
  in.inject_pointer(false, {500, 500});
  in.inject_key("R", false);
  world.frame();
  EXPECT_EQ(r.gun->uses(), uses);
  EXPECT_FALSE(r.gun->reloading);
}

TEST_F(CombatTest, AWeaponPickUpGivesAndSelectsTheWeaponAndGoesAway) {
  floor();
  Rig r = rig();
  r.knife->game_object().set_active(true);
  world.frame();
  engine::GameObject& item = world.create_object("GunOnTheTable");
  auto& pickup = item.add_component<WeaponPickup>();
  pickup.slot = WeaponSlot::Firearm;
  pickup.ammo = 15;
  // Taken beforehand, since the plain reference to the item is no longer usable once the object is
  // removed; the Ref then tests false.
  engine::Ref<engine::GameObject> ref(&item);
  EXPECT_TRUE(world.send_message(item, "PickUp"));  // the no-argument routine, by name
  EXPECT_EQ(r.holder->held(), r.gun);
  EXPECT_FALSE(r.knife->game_object().active_self());
  // The 90 rounds in reserve plus the 15 that came with the pick-up.
  EXPECT_EQ(r.gun->reserve_ammo, 105);
  EXPECT_EQ(one_shots("kit_pickup"), 1);
  world.frame();
  EXPECT_FALSE(ref);  // removed from the scene at the end of the frame
}

TEST_F(CombatTest, AnAmmoPickUpCreditsTheGunHeldOrNot) {
  floor();
  Rig r = rig();
  world.frame();
  engine::GameObject& box_of_rounds = world.create_object("Ammo");
  auto& pickup = box_of_rounds.add_component<AmmoPickup>();
  pickup.rounds = 40;
  engine::Ref<engine::GameObject> ref(&box_of_rounds);
  EXPECT_TRUE(pickup.pick_up());
  // The object lives on until the end of the frame, so a second call can still reach it and must
  // give nothing more.
  EXPECT_FALSE(pickup.pick_up());  // once only
  // 90 in reserve plus 40, credited once.
  EXPECT_EQ(r.gun->reserve_ammo, 130);
  EXPECT_EQ(r.holder->held(), nullptr);  // ammunition selects nothing
  EXPECT_EQ(one_shots("kit_pickup"), 1);
  world.frame();
  EXPECT_FALSE(ref);
}

TEST_F(CombatTest, APickUpWithNobodyToTakeItStaysAndSaysWhy) {
  floor();
  rig({}, false);
  engine::GameObject& item = world.create_object("Ammo");
  auto& pickup = item.add_component<AmmoPickup>();
  engine::Ref<engine::GameObject> ref(&item);
  world.frame();
  EXPECT_FALSE(pickup.pick_up());
  // Removal takes effect at the end of a frame, so an item taken by mistake would show up as gone
  // only after this one.
  world.frame();
  EXPECT_TRUE(ref);
  ASSERT_FALSE(log.texts().empty());
  EXPECT_NE(log.texts().back().find("was not taken"), std::string::npos);
}

}  // namespace
}  // namespace kit::testing
