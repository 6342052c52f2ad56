// A level of the gameplay scene on a small fixture scene: the orchestrator's timed sequences per
// level, the gameplay UI controller's panels and their button sequences, the ways out of a level
// and the rewarded continue through the real house ad networks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/register_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/register_types.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_types.h"
#include "game/ads/ads_test_support.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/level_timer_script.h"
#include "game/core/objective_handler.h"
#include "game/core/register_types.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/gameplay_ui/gameplay_test_support.h"
#include "game/gameplay_ui/register_types.h"
#include "game/gameplay_ui/ui_manager.h"
#include "game/gameplay_ui/watch_video_handler.h"
#include "kit/npc_behaviour.h"
#include "kit/register_types.h"
#include "sdk/ads/networks.h"
#include "tests/support/build_loader.h"
#include "tests/support/source_tree.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

// Real seconds per frame. A timed step can only show on a frame, so the checks below look a frame
// or more to either side of the expected moment, never exactly at it.
constexpr double kFrame = 0.05;

// The static's initialiser runs once per process, so the shared type registry is filled a single
// time however many tests call this.
void register_once() {
  static bool done = [] {
    auto& r = engine::types();
    engine::audio::register_types(r);
    engine::render::register_types(r);
    engine::ui::register_types(r);
    kit::register_types(r);
    core::register_types(r);
    gameplay_ui::register_types(r);
    ads_test::register_types_once();
    return true;
  }();
  (void)done;
}

// Gives each test a new world with the fixture build loaded, plus helpers that look objects up by
// id and step the world by real time. The scene itself is not open after SetUp: a test opens it
// with open_level or start_level.
class LevelLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_once();
    // The statics must be cleared before anything loads, or components of this world could find an
    // instance that belonged to the previous test's world.
    gameplay_test::forget_gameplay_statics();
    ObjectiveHandler::Instance = nullptr;
    MonetizationManager::instance = nullptr;
    creak_test::load_build(world,
                           creak_test::source_dir() / "game/gameplay_ui/testdata/build.json");
  }
  // The networks and the sound manager outlive the fixture, so they are dropped here, while the
  // world still exists; the members are destroyed after TearDown.
  void TearDown() override {
    sdk::ads::remove_installed_networks();
    Singleton<SoundManager>::reset_for_tests();
  }

  engine::SceneManager& scenes() { return engine::SceneManager::of(world); }
  engine::GameObject& obj(const char* id) { return creak_test::object_by_id(world, id); }
  template <class T>
  T& comp(const char* id) {
    // The result is dereferenced, so the object named by `id` must carry a T.
    return *obj(id).get_component<T>();
  }
  // Reads the canvas component, not the object: a pause turns the canvas off and leaves the HUD
  // object active, whereas the result panels switch the object itself off.
  bool hud_canvas_on() { return comp<engine::Canvas>("hud").enabled(); }
  // Real time, which goes on counting while a pause or the continue offer holds the time scale at
  // 0.
  float now() const { return static_cast<float>(world.time().unscaled_time); }
  float scale_of(const char* id) { return obj(id).transform().local_scale().x; }
  float fill_of(const char* id) { return comp<engine::Image>(id).fill_amount(); }
  GameData& data() { return *GameManager::Instance->GData; }

  // Loads the fixture gameplay scene for `level` and runs its first frame.
  void open_level(int level) {
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(scenes().load_scene_now("GamePlay"));
    // Set between the load, which supplies the manager, and the first frame, so that the level is
    // already chosen when that frame runs.
    GameManager::Instance->SelectedLevel = level;
    world.frame();
  }
  // Stops on the first frame at or after `t` and runs none if `t` has passed. The 1e-6 keeps a sum
  // of frame times that falls a hair short of `t` from costing one frame more.
  void run_until(double t) {
    while (world.time().unscaled_time < t - 1e-6) world.frame();
  }
  void run(double seconds) { run_until(world.time().unscaled_time + seconds); }
  // Runs frames until `done` holds (at most `limit` seconds); returns the real time it held.
  template <class F>
  double run_while_not(F done, double limit = 60) {
    // The limit counts real time, so the loop ends even when the game is stopped and `done` can
    // never come true.
    const double end = world.time().unscaled_time + limit;
    while (!done() && world.time().unscaled_time < end) world.frame();
    // A timeout marks the test failed without ending it; the time returned is then the one at
    // which the limit ran out.
    EXPECT_TRUE(done());
    return world.time().unscaled_time;
  }
  // The level as the player starts it: OK on the card once it has scaled in, then the card's
  // closing tween; returns the real time at which the level started.
  double start_level(int level) {
    open_level(level);
    run(0.3);
    ui().ObjectPannelOKBtnClick();
    return run_while_not([&] { return obj("player").active_self(); });
  }
  UIManager& ui() { return *UIManager::Instance; }
  GamePlayHandler& orchestrator() { return *GamePlayHandler::SharedInstance; }
  bool camera_on() { return comp<engine::Camera>("cam").enabled(); }

  // Declared before `world`, which refers into it: members are initialised in the order of their
  // declaration.
  creak_test::TestWorld test_world{kFrame};
  engine::World& world = test_world.world();
};

TEST_F(LevelLoopTest, TheCardTypesTheLevelsDescriptionAndOkStartsTheLevel) {
  engine::log::Capture log;
  open_level(3);
  EXPECT_TRUE(obj("objective").active_self());
  EXPECT_TRUE(obj("shooting").active_self());
  run(0.3);
  EXPECT_FLOAT_EQ(scale_of("objective_card"), 2.0f);
  run(0.5);
  EXPECT_EQ(comp<engine::Text>("objective_text").text, "three");
  EXPECT_FALSE(obj("player").active_self());
  ui().ObjectPannelOKBtnClick();
  ui().ObjectPannelOKBtnClick();  // a second press while the card closes starts nothing more
  run(0.35);
  EXPECT_FALSE(obj("objective").active_self());
  EXPECT_TRUE(obj("player").active_self());
  // Were the second press to start the level again, this line would be logged twice.
  EXPECT_EQ(log.count("Player"), 1u);
  EXPECT_TRUE(obj("skill").active_self());
  EXPECT_EQ(comp<engine::Text>("objective_line").text, "Find the key");
  EXPECT_TRUE(log.contains("-1 Objective Counter"));
  EXPECT_TRUE(obj("enemy1").active_self());
  EXPECT_EQ(obj("enemy1").transform().position(), (engine::Vec3{5, 0, 5}));
  EXPECT_EQ(obj("player").transform().position(), (engine::Vec3{1, 0, 2}));
  // Both of the level's enemies are still counted; each Enemykiller() call takes one off, as the
  // kill test below shows by going from 2 down to -1.
  EXPECT_EQ(orchestrator().currentEnemy, 2);
  // The first enemy walks the level's route; the second keeps its own.
  EXPECT_EQ(comp<kit::NpcBehaviour>("enemy1").waypoints.get(), &comp<kit::WaypointGroup>("route"));
  EXPECT_TRUE(obj("lever").active_self());
  EXPECT_TRUE(obj("cutcams").active_self());
}

TEST_F(LevelLoopTest, LevelOneHasALongCutSceneNoWeaponAndNoInteractables) {
  open_level(1);
  EXPECT_FALSE(obj("shooting").active_self());
  // Loads the scene a second time, so the ids looked up from here on resolve to the new load's
  // objects.
  const double t0 = start_level(1);
  EXPECT_FALSE(obj("lever").active_self());
  // The cut scene ends 28.7 s after the start. Two frames are 0.1 s, so the state is read at 28.6
  // s and again at 28.8 s.
  run_until(t0 + 28.7 - 2 * kFrame);
  EXPECT_FALSE(hud_canvas_on());
  EXPECT_FALSE(obj("item1").active_self());
  EXPECT_FALSE(obj("knife").active_self());
  EXPECT_FALSE(obj("gun").active_self());
  run_until(t0 + 28.7 + 2 * kFrame);
  EXPECT_TRUE(hud_canvas_on());
  EXPECT_TRUE(camera_on());
  EXPECT_FALSE(obj("cutcams").active_self());
  EXPECT_FALSE(obj("skill").active_self());
  EXPECT_TRUE(obj("item1").active_self());
  EXPECT_FALSE(obj("item2").active_self());
  // The fps object gets a little longer than the HUD canvas, since its scale has to grow to 1
  // first.
  run(0.1);
  EXPECT_FLOAT_EQ(scale_of("fps"), 1.0f);
  EXPECT_FALSE(obj("knife").active_self());

  // The closing camera waits 2 s before the HUD goes, and the panel follows 1 s after that.
  const double end = now();
  orchestrator().ActivateEndCam();
  EXPECT_TRUE(obj("endcam").active_self());
  run_until(end + 2 - 2 * kFrame);
  EXPECT_TRUE(hud_canvas_on());
  run_until(end + 2 + 2 * kFrame);
  EXPECT_FALSE(hud_canvas_on());
  EXPECT_FALSE(obj("complete").active_self());
  run_until(end + 3 + 2 * kFrame);
  EXPECT_TRUE(obj("complete").active_self());
}

// The levels listed cover both weapons: 2 and 3 hand out the knife, 4 and 6 the gun. The checks
// fall at 1.9 s and 2.1 s, and the other weapon must stay off.
TEST_F(LevelLoopTest, WeaponArrivesTwoSecondsAfterTheStart) {
  struct Case {
    int level;
    const char* weapon;
  };
  for (Case c : {Case{2, "knife"}, Case{3, "knife"}, Case{4, "gun"}, Case{6, "gun"}}) {
    SCOPED_TRACE(c.level);
    // Forgets the manager of the previous pass; the next load supplies a new one, which open_level
    // uses straight away.
    GameManager::Instance = nullptr;
    const double t0 = start_level(c.level);
    run_until(t0 + 2 - 2 * kFrame);
    EXPECT_FALSE(obj(c.weapon).active_self());
    run_until(t0 + 2 + 2 * kFrame);
    EXPECT_TRUE(obj(c.weapon).active_self());
    // The std::string makes this a comparison of text; two plain char pointers would be compared
    // by address.
    EXPECT_FALSE(obj(c.weapon == std::string("gun") ? "knife" : "gun").active_self());
  }
}

TEST_F(LevelLoopTest, LevelFivesCutSceneEndsOnTheFrameAfterTheStart) {
  open_level(5);
  run(0.3);
  ui().ObjectPannelOKBtnClick();
  // Polls frame by frame to stop exactly on the frame that starts the level, where the HUD is
  // still off; a fixed wait could run past the single frame that separates start and end.
  run_while_not([&] { return obj("player").active_self(); });
  EXPECT_FALSE(hud_canvas_on());
  world.frame();
  EXPECT_TRUE(hud_canvas_on());
  EXPECT_TRUE(obj("item1").active_self());
}

TEST_F(LevelLoopTest, LevelSevensClosingCameraDropsTheHudAtOnce) {
  start_level(7);
  // Long enough for the opening cut scene to be over. The ASSERT below makes sure the HUD is up,
  // since otherwise its drop would prove nothing.
  run(10.5);
  ASSERT_TRUE(hud_canvas_on());
  const double end = now();
  orchestrator().ActivateEndCam();
  EXPECT_FALSE(hud_canvas_on());
  // With no wait before the HUD goes, the panel is due 1 s after the closing camera starts,
  // against 2 + 1 = 3 s on level one.
  run_until(end + 1 - 2 * kFrame);
  EXPECT_FALSE(obj("complete").active_self());
  run_until(end + 1 + 2 * kFrame);
  EXPECT_TRUE(obj("complete").active_self());
}

TEST_F(LevelLoopTest, KillingEveryEnemyCompletesOnlyTheKillAllLevels) {
  for (int level : {1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(level);
    GameManager::Instance = nullptr;
    engine::log::Capture log;
    start_level(level);
    // Outlasts the cut scenes timed in this file, the longest being level one's 28.7 s, so that
    // the kills fall in normal play on every level.
    run(30);
    orchestrator().Enemykiller();
    orchestrator().Enemykiller();
    // Killing both enemies ends levels 2, 5 and 6; on the others the kills are counted and logged
    // but do not win the level.
    const bool completes = level == 2 || level == 5 || level == 6;
    EXPECT_EQ(log.count("One MOre Dead"), 2u);
    EXPECT_EQ(log.count("Level Complete"), completes ? 1u : 0u);
    // One kill more than the level has enemies: the counter goes from 0 to -1. It comes after the
    // log counts, which expect exactly the two kills above.
    orchestrator().Enemykiller();
    EXPECT_EQ(orchestrator().currentEnemy, -1);
    // Time for the complete panel to come up where the level was won, and to show that it stays
    // away where it was not.
    run(4);
    EXPECT_EQ(obj("complete").active_self(), completes);
  }
}

TEST_F(LevelLoopTest, ItemsFollowOneAnotherAndObjectivesStopAtTheLast) {
  engine::log::Capture log;
  start_level(5);
  // Level five's cut scene ends on this frame, which also brings out the first item.
  world.frame();
  // The record may already hold score and cash, so the checks below compare against these starting
  // values.
  const int score = data().TotalScores, cash = data().Cash;
  EXPECT_TRUE(obj("item1").active_self());
  EXPECT_EQ(data().TotalScores, score);
  orchestrator().ItemToSteal();  // the first item taken
  EXPECT_TRUE(obj("item2").active_self());
  EXPECT_EQ(data().TotalScores, score + 10);
  EXPECT_EQ(data().Cash, cash + 25);
  // Emptied so that the count and the search below see only what the calls from here on log.
  log.clear();
  orchestrator().ItemToSteal();  // the last one taken
  EXPECT_EQ(log.count("items to steal are present.........."), 1u);
  EXPECT_EQ(data().TotalScores, score + 20);
  // The first item paid 25 and the second pays 40, which makes 65; the score rises by 10 for
  // either.
  EXPECT_EQ(data().Cash, cash + 65);
  EXPECT_EQ(comp<engine::Text>("cash").text, std::to_string(cash + 65));
  orchestrator().ItemToSteal();  // nothing left to take
  EXPECT_EQ(data().Cash, cash + 65);
  orchestrator().Enemykiller();
  // A kill scores 10 like an item does: two items and one kill make 30.
  EXPECT_EQ(data().TotalScores, score + 30);
  orchestrator().AddObjective();
  EXPECT_EQ(comp<engine::Text>("objective_line").text, "Open the safe");
  // Already on the last objective, so the line keeps its text.
  orchestrator().AddObjective();
  EXPECT_TRUE(log.contains("1 Objective Counter"));
  EXPECT_EQ(comp<engine::Text>("objective_line").text, "Open the safe");
}

TEST_F(LevelLoopTest, SkipEndsTheCutSceneOnceAndThePendingWaitChangesNothing) {
  const double t0 = start_level(2);
  run(1);
  orchestrator().SkipCutScene();
  EXPECT_TRUE(hud_canvas_on());
  EXPECT_TRUE(camera_on());
  EXPECT_TRUE(obj("item1").active_self());
  // Starts after the skip, so that lines logged by the skip itself are not counted.
  engine::log::Capture log;
  // The skipped cut scene's own wait would run out at 16.2 s. One second more shows that it does
  // not end the scene again and bring out the second item.
  run_until(t0 + 16.2 + 1);
  EXPECT_FALSE(obj("item2").active_self());
  EXPECT_EQ(log.count("items to steal are present.........."), 0u);
}

TEST_F(LevelLoopTest, LevelFailedTwiceAsksForOnePanelAfterOnePointThreeSeconds) {
  engine::log::Capture log;
  start_level(4);
  run(6);
  // The 1.3 s run from the first call. If the second call, 0.5 s later, restarted the wait, the
  // panel would come at 1.8 s and the check at 1.4 s would fail.
  const double t = now();
  orchestrator().OnlevelFailedCalled();
  run(0.5);
  orchestrator().OnlevelFailedCalled();
  run_until(t + 1.3 - 2 * kFrame);
  EXPECT_FALSE(obj("failed").active_self());
  run_until(t + 1.3 + 2 * kFrame);
  EXPECT_TRUE(obj("failed").active_self());
  EXPECT_FALSE(obj("hud").active_self());
  // Covers the card's slide and the 0.45 s of button fills, and leaves time for a second report to
  // show up if the repeated call had caused one.
  run(5);
  EXPECT_EQ(log.count("LEVEL Failked"), 1u);
  EXPECT_FLOAT_EQ(fill_of("f_menu"), 1.0f);
  EXPECT_FLOAT_EQ(fill_of("f_restart"), 1.0f);
}

// The clown's catch and the body contact that follows it each ask for the failed panel, as two
// closing shots each ask for the complete one: the panel slides in and reports once.
TEST_F(LevelLoopTest, EachResultPanelComesUpOnceHoweverOftenItIsAskedFor) {
  struct Case {
    const char* panel;
    const char* line;
    const char* card;
    // How often "Buttons Appeared " is expected: the complete panel's handler logs it after its
    // last fill, the failed panel's logs nothing.
    std::size_t buttons_lines;
  };
  for (Case c : {Case{"failed", "LEVEL Failked", "failed_card", 0},
                 Case{"complete", "LEVEL COMPLETE", "complete_card", 1}}) {
    SCOPED_TRACE(c.panel);
    GameManager::Instance = nullptr;
    engine::log::Capture log;
    start_level(4);
    run(6);
    auto ask = [&] {
      if (c.panel == std::string("failed"))
        ui().OnLevelFailedPannelShow();
      else
        ui().OnLevelCompletePannelShow();
    };
    ask();
    // The slide takes 1.5 s, so the second request lands in the middle of it at 0.5 s and the
    // third, at 3.5 s, well after it.
    run(0.5);
    ask();  // while the card slides
    run(3);
    ask();  // once it is in
    run(3);
    EXPECT_TRUE(obj(c.panel).active_self());
    EXPECT_FLOAT_EQ(obj(c.card).transform().local_position().x, -450.0f);
    EXPECT_EQ(log.count(c.line), 1u);
    EXPECT_EQ(log.count("Buttons Appeared "), c.buttons_lines);
  }
}

TEST_F(LevelLoopTest, ADeathDuringTheClosingShotLeavesTheLevelWon) {
  engine::log::Capture log;
  start_level(4);
  run(6);
  orchestrator().ActivateEndCam();
  run(0.5);
  orchestrator().OnlevelFailedCalled();
  // Longer than both the closing shot with its panel and the 1.3 s after which a failure would
  // show its own.
  run(8);
  EXPECT_TRUE(obj("complete").active_self());
  EXPECT_EQ(log.count("LEVEL Failked"), 0u);
  EXPECT_FALSE(obj("failed").active_self());
}

TEST_F(LevelLoopTest, PauseStopsTimeOnlyOnceItsButtonsAreIn) {
  engine::log::Capture log;
  start_level(4);
  run(6);
  ui().OnGamePausePannelShow();
  EXPECT_FALSE(hud_canvas_on());
  EXPECT_TRUE(obj("hud").active_self());
  EXPECT_TRUE(log.contains("skdhfsdgfsifsiufsifhsd"));
  // At 0.95 s the sequence is still under way and time runs; at 1.1 s the last button is in and
  // the game has stopped.
  run(0.95);
  EXPECT_FLOAT_EQ(world.time().time_scale, 1.0f);
  EXPECT_FALSE(log.contains("HELLOOO"));
  run(0.15);
  EXPECT_TRUE(log.contains("HELLOOO"));
  EXPECT_FLOAT_EQ(world.time().time_scale, 0.0f);
  EXPECT_FLOAT_EQ(scale_of("pause_card"), 1.2f);
  for (const char* b : {"resume", "restart", "mainmenu"}) EXPECT_FLOAT_EQ(scale_of(b), 0.8f);

  ui().OnGameResume();
  // Time runs again within the call itself, before the panel has closed; the panel and the HUD are
  // given 0.6 s to follow.
  EXPECT_FLOAT_EQ(world.time().time_scale, 1.0f);
  run(0.6);
  EXPECT_FALSE(obj("pause").active_self());
  EXPECT_TRUE(hud_canvas_on());
  for (const char* b : {"resume", "restart", "mainmenu", "pause_card"})
    EXPECT_FLOAT_EQ(scale_of(b), 0.0f);

  // A second pause grows the buttons from nothing again.
  ui().OnGamePausePannelShow();
  run(0.6);
  // The buttons grow one after another: at 0.6 s restart already has some size while resume has
  // not begun.
  EXPECT_GT(scale_of("restart"), 0.0f);
  EXPECT_FLOAT_EQ(scale_of("resume"), 0.0f);
  run(0.6);
  EXPECT_EQ(log.count("HELLOOO"), 2u);
}

TEST_F(LevelLoopTest, ResumeDuringThePauseSequenceNeverLeavesTheGameStopped) {
  engine::log::Capture log;
  start_level(4);
  run(6);
  // Early, midway and late in a sequence that stops time between 0.95 and 1.1 s, so every press
  // comes before the stop.
  for (double press_after : {0.1, 0.6, 0.9}) {
    SCOPED_TRACE(press_after);
    ui().OnGamePausePannelShow();
    run(press_after);
    ui().OnGameResume();
    // Outlasts what was left of the interrupted sequence. Had it gone on, it would have stopped
    // time after the resume and logged "HELLOOO".
    run(2);
    EXPECT_FLOAT_EQ(world.time().time_scale, 1.0f);
    EXPECT_FALSE(obj("pause").active_self());
    EXPECT_TRUE(hud_canvas_on());
    for (const char* b : {"resume", "restart", "mainmenu"}) EXPECT_FLOAT_EQ(scale_of(b), 0.0f);
  }
  EXPECT_FALSE(log.contains("HELLOOO"));
}

TEST_F(LevelLoopTest, NextLevelGoesToLoadingOrAfterLevelSixToTheMainMenu) {
  struct Case {
    int level;
    const char* scene;
  };
  for (Case c : {Case{5, "Loading"}, Case{6, "MainMenu"}}) {
    SCOPED_TRACE(c.level);
    GameManager::Instance = nullptr;
    engine::log::Capture log;
    open_level(c.level);
    // Put below both cases' levels, so that the rise to the level just played can be seen.
    data().LevelCompleted = 1;
    // An unusual scale that must survive the call: leaving by this way does not reset the time
    // scale.
    world.set_time_scale(0.5f);
    ui().OnNextLevel();
    // Level six moves the selection on to 7 as well, although it leads to the main menu.
    EXPECT_EQ(GameManager::Instance->SelectedLevel, c.level + 1);
    EXPECT_EQ(data().LevelCompleted, c.level);
    EXPECT_TRUE(log.contains("Game data is GameData"));
    EXPECT_TRUE(log.contains("Selected level" + std::to_string(c.level + 1)));
    EXPECT_FLOAT_EQ(world.time().time_scale, 0.5f);
    world.frame();
    EXPECT_EQ(world.active_scene().name(), c.scene);
    // Both passes share one world, so the scale is put back for the next.
    world.set_time_scale(1);
  }
}

TEST_F(LevelLoopTest, ACompletedLevelRaisesProgressOnlyUpwards) {
  for (int level : {2, 3, 5}) {
    SCOPED_TRACE(level);
    GameManager::Instance = nullptr;
    engine::log::Capture log;
    start_level(level);
    // Progress of 3 tries the three relations: level 2 must not lower it, level 3 leaves it equal
    // and level 5 raises it to 5.
    data().LevelCompleted = 3;
    ui().OnLevelCompletePannelShow();
    EXPECT_FALSE(obj("hud").active_self());
    // The report comes when the 1.5 s slide ends, so the log is read at 1.4 s and again at 1.6 s.
    run(1.4);
    EXPECT_FALSE(log.contains("LEVEL COMPLETE"));
    run(0.2);
    EXPECT_TRUE(log.contains("LEVEL COMPLETE"));
    EXPECT_FLOAT_EQ(obj("complete_card").transform().local_position().x, -450.0f);
    EXPECT_EQ(data().LevelCompleted, std::max(level, 3));
    run(1);
    EXPECT_TRUE(log.contains("Buttons Appeared "));
  }
}

TEST_F(LevelLoopTest, ResultFillsTakeTwiceAsLongAtHalfSpeed) {
  struct Case {
    const char* panel;
    const char* last_button;
    double seconds;
  };
  // The seconds are the sums of the handlers' fill times: 0.2 + 0.25 + 0.3 = 0.75 for the complete
  // panel and 0.2 + 0.25 = 0.45 for the failed one.
  for (Case c : {Case{"complete", "c_next", 0.75}, Case{"failed", "f_restart", 0.45}}) {
    SCOPED_TRACE(c.panel);
    GameManager::Instance = nullptr;
    start_level(4);
    world.set_time_scale(0.5f);
    const double asked = now();
    if (c.panel == std::string("complete"))
      ui().OnLevelCompletePannelShow();
    else
      ui().OnLevelFailedPannelShow();
    // The slide takes 1.5 s of scaled time: 3 s here.
    const double in = run_while_not([&] {
      return obj(std::string(c.panel) == "complete" ? "c_menu" : "f_menu")
                 .get_component<engine::Image>()
                 ->fill_amount() > 0;
    });
    EXPECT_NEAR(in - asked, 3.0, 2 * kFrame);
    const double filled = run_while_not([&] { return fill_of(c.last_button) >= 1.0f; });
    // At half speed the fills last 1.5 s and 0.9 s of real time. The allowance is three frames,
    // 0.15 s, as each step starts and ends on a frame.
    EXPECT_NEAR(filled - in, 2 * c.seconds, 3 * kFrame);
    world.set_time_scale(1);
  }
}

TEST_F(LevelLoopTest, AddScoreAndCash) {
  open_level(2);
  EXPECT_EQ(comp<engine::Text>("cash").text, "7");  // the record's cash, from the first frame
  const int score = data().TotalScores;
  ui().AddScore();
  ui().AddScore();
  ui().AddScore();
  // Three calls at 10 points each.
  EXPECT_EQ(data().TotalScores, score + 30);
  const int cash = data().Cash;
  // The argument is added to the cash, so a negative one takes money away, and the text follows at
  // once.
  ui().UpdateCash(-5);
  EXPECT_EQ(data().Cash, cash - 5);
  EXPECT_EQ(comp<engine::Text>("cash").text, std::to_string(cash - 5));
}

TEST_F(LevelLoopTest, CameraCaughtHidesTheHudAndSlidesTheFailedPanelLater) {
  start_level(4);
  run(6);
  const double t = now();
  // The HUD object goes off within the call; the panel follows 1.5 s later.
  ui().OnCameraCaught.invoke();
  EXPECT_FALSE(obj("hud").active_self());
  run_until(t + 1.5 - 2 * kFrame);
  EXPECT_FALSE(obj("failed").active_self());
  run_until(t + 1.5 + 2 * kFrame);
  EXPECT_TRUE(obj("failed").active_self());
}

TEST_F(LevelLoopTest, ABadLevelNumberGoesBackToTheMainMenu) {
  engine::log::Capture log;
  // The one frame that open_level runs is enough for the error to be logged and the main menu to
  // become the active scene.
  open_level(9);
  const auto errors = log.texts(engine::log::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("level 9"), std::string::npos) << errors[0];
  EXPECT_EQ(world.active_scene().name(), "MainMenu");
}

TEST_F(LevelLoopTest, TheLevelTimeRunsFromTheStartOfPlayAndTimeUpOffersTheContinue) {
  open_level(5);
  // GameLevel counts from 0, so level five is entry 4. The time is changed before OK is pressed,
  // ahead of the start of play.
  orchestrator().GameLevel[4].LevelTime = 65;
  run(0.3);
  ui().ObjectPannelOKBtnClick();
  // The clock starts with play, when the cut scene gives the HUD back, not when the card closes;
  // t0 is taken there.
  run_while_not([&] { return hud_canvas_on(); });
  const double t0 = now();
  auto shown = [&] {
    return comp<engine::Text>("timer_min").text + ":" + comp<engine::Text>("timer_sec").text;
  };
  EXPECT_EQ(shown(), "01:05");
  // 65 - 6 = 59; the extra frame puts the reading clear of the moment the second changes.
  run_until(t0 + 6 + kFrame);
  EXPECT_EQ(shown(), "00:59");

  // Paused, the clock stands (it counts scaled time).
  ui().OnGamePausePannelShow();
  run(1.2);
  ASSERT_FLOAT_EQ(world.time().time_scale, 0.0f);
  const std::string paused = shown();
  // The pause lasts 1.2 + 10 = 11.2 s, but time still runs for about the first second, while the
  // buttons come in. That leaves the 10.2 s of standstill counted at the end.
  run(10);
  EXPECT_EQ(shown(), paused);
  ui().OnGameResume();
  run(1);

  // The default limit of 60 s is raised to leave room for the rest of the 65 s of play.
  run_while_not([&] { return obj("offer").active_self(); }, 70);
  EXPECT_EQ(shown(), "00:00");
  EXPECT_FALSE(obj("hud").active_self());
  // 65 s of play, and the 10.2 s the game stood still once the pause buttons were in.
  EXPECT_NEAR(now() - t0, 65 + 10.2, 2 * kFrame);
}

TEST_F(LevelLoopTest, ALevelThatEndsStopsItsClock) {
  open_level(5);
  orchestrator().GameLevel[4].LevelTime = 20;
  run(0.3);
  ui().ObjectPannelOKBtnClick();
  run(2);
  orchestrator().OnlevelFailedCalled();
  // Well past the 20 s limit set above: a clock still running would have brought up the offer by
  // now.
  run(30);
  EXPECT_FALSE(obj("offer").active_self());
  EXPECT_TRUE(obj("failed").active_self());
}

// The continue offer against the real house networks: the manager lives beside the level, as it
// does after the menus have created it.
class ContinueTest : public LevelLoopTest {
 protected:
  void SetUp() override {
    LevelLoopTest::SetUp();
    sdk::ads::HouseAdConfig c;
    c.first = {0, 0.5, 5};  // the first network never fills: the video comes from the second
    c.tessel = {1, 0.5, 5};
    c.game_ids = {"game"};
    c.placements = {{"rewardedVideo", sdk::ads::AdFormat::Rewarded, {}}};
    c.default_placement = "rewardedVideo";
    sdk::ads::Creative rewarded{"r", sdk::ads::AdFormat::Rewarded, "R", "", "", ""};
    // Seconds the video has to play. The tests close it after 0.5 s for an early close and after 4
    // s for a full view.
    rewarded.seconds = 3;
    c.creatives = {rewarded};
    presenter = &ads_test::install_recorded_house_ads(world, c);
    auto& ads = world.create_object("Ads");
    // Switched off while the manager is added, so that its game id is in place before the object
    // becomes active.
    ads.set_active(false);
    ads.add_component<MonetizationManager>().TesselGameId = "game";
    ads.set_active(true);
  }

  void time_up() {
    start_level(4);
    run(6);
    // Raises the event directly instead of playing until a level clock runs out.
    ui().OnTimesUp.invoke();
    run(0.4);
    ASSERT_FLOAT_EQ(world.time().time_scale, 0.0f);
  }

  sdk::ads::RecordingPresenter* presenter = nullptr;
};

TEST_F(ContinueTest, TimeUpOffersAContinueAndNoThanksFailsTheLevel) {
  time_up();
  EXPECT_TRUE(obj("offer").active_self());
  EXPECT_FALSE(obj("hud").active_self());
  EXPECT_TRUE(obj("watch").active_self());
  // Together with the 0.4 s in time_up() this reads the button at 1.9 s and then at 2.5 s after
  // time ran out. The delay must count real time, as the game is stopped.
  run(1.5);
  EXPECT_FALSE(obj("nothanks").active_self());
  run(0.6);
  EXPECT_TRUE(obj("nothanks").active_self());
  run(0.3);
  EXPECT_FLOAT_EQ(scale_of("nothanks"), 0.8f);
  comp<WatchVideoHandler>("offer").NoThanksBtnClicked();
  run(0.8);
  EXPECT_FLOAT_EQ(world.time().time_scale, 1.0f);
  EXPECT_FALSE(obj("offer").active_self());
  EXPECT_TRUE(obj("failed").active_self());
}

TEST_F(ContinueTest, AVideoWatchedToItsEndContinuesOnceAndAnEarlyCloseGrantsNothing) {
  int granted = 0;
  time_up();
  ui().OnWatchVideoSuccessfully.add_listener([&] { ++granted; });
  run(1);
  ui().watchRewardedVideo();
  run(0.5);
  ASSERT_TRUE(presenter->fullscreen().has_value());
  // Half a second into a 3 s video: the close is accepted, but there is no grant and the offer
  // stays open with the game still stopped.
  EXPECT_TRUE(presenter->press_close());
  run(1);
  EXPECT_EQ(granted, 0);
  EXPECT_TRUE(obj("offer").active_self());
  EXPECT_FLOAT_EQ(world.time().time_scale, 0.0f);

  run(6);  // the next video loads
  ui().watchRewardedVideo();
  run(4);
  presenter->press_close();
  run(1);
  EXPECT_EQ(granted, 1);
  EXPECT_FLOAT_EQ(world.time().time_scale, 1.0f);
  EXPECT_FALSE(obj("offer").active_self());
  EXPECT_TRUE(obj("hud").active_self());

  // A video watched with no offer open continues nothing.
  run(6);
  // Reports a finished video straight to the manager. The offer closed with the first grant, so
  // the count must stay at 1.
  MonetizationManager::instance->HandleShowResult(sdk::ads::ShowResult::Finished);
  EXPECT_EQ(granted, 1);
}

// The same offer when only the first network has a video: its reward continues the level.
class FirstNetworkContinueTest : public LevelLoopTest {
 protected:
  void SetUp() override {
    LevelLoopTest::SetUp();
    sdk::ads::HouseAdConfig c;
    c.first = {1, 0.5, 5};
    c.tessel = {0, 0.5, 5};  // the second network never fills
    c.units = {{"reward", sdk::ads::AdFormat::Rewarded, {"coins", 3}}};
    sdk::ads::Creative rewarded{"r", sdk::ads::AdFormat::Rewarded, "R", "", "", ""};
    rewarded.seconds = 3;
    c.creatives = {rewarded};
    presenter = &ads_test::install_recorded_house_ads(world, c);
    auto& ads = world.create_object("Ads");
    ads.set_active(false);
    ads.add_component<MonetizationManager>().RewardedAdID = "reward";
    ads.set_active(true);
    world.frame();
    // Asked for at set-up, so the video has more than six seconds of play to load before the offer
    // needs it.
    MonetizationManager::instance->LoadRewardedVideoAD();
  }
  sdk::ads::RecordingPresenter* presenter = nullptr;
};

TEST_F(FirstNetworkContinueTest, TheFirstNetworksRewardContinuesTheLevelOnce) {
  int granted = 0;
  start_level(4);
  run(6);
  ui().OnWatchVideoSuccessfully.add_listener([&] { ++granted; });
  ui().OnTimesUp.invoke();
  run(1.5);
  ASSERT_FLOAT_EQ(world.time().time_scale, 0.0f);
  ui().watchRewardedVideo();
  run(0.5);
  ASSERT_TRUE(presenter->fullscreen().has_value());
  // With the 0.5 s above the 3 s video has been on for 4 s, so the close comes after its end and
  // the reward counts.
  run(3.5);
  presenter->press_close();
  run(1);
  EXPECT_EQ(granted, 1);
  EXPECT_FLOAT_EQ(world.time().time_scale, 1.0f);
  EXPECT_FALSE(obj("offer").active_self());
  EXPECT_TRUE(obj("hud").active_self());
  EXPECT_FALSE(obj("timer").active_self());  // no time limit from here on
}

}  // namespace
}  // namespace game
