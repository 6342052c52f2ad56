// Level selection: the unlock from the record with its cap, on a scene built here with the
// largest arrays the unlock uses and on the shipped scene with its seven levels, and the ways
// out of the scene.
#include "game/menu/level_selection_handler.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "game/menu/menu_test_support.h"

namespace game {
namespace {

using menu_test::MenuFixture;

struct UnlockCase {
  std::int32_t completed;
  std::int32_t unlocked;  // LvlUnlocked
  int open;               // overlays removed (from the first), also buttons made interactable
};
// GoogleTest calls this to print the parameter, so a failure names the record instead of dumping
// bytes.
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << "completed " << c.completed; }

// Ten buttons and nine overlays: every level the unlock can reach.
class FullArrays : public MenuFixture, public ::testing::WithParamInterface<UnlockCase> {
 protected:
  // Only builds the objects; the caller must run a frame before the handler's start reads the
  // record.
  LevelSelectionHandler& build(std::int32_t completed) {
    engine::World& w = world();
    auto& data = *w.assets().find<GameData>("asset:GameData");
    // The record is a shared asset, so it is written before the handler gets its reference to it.
    data.LevelCompleted = completed;
    w.create_object("GameManager").add_component<GameManager>();
    // The handler asks the ad manager to take the big banner away.
    w.create_object("Ads").add_component<MonetizationManager>();
    auto& handler = w.create_object("LevelSelection").add_component<LevelSelectionHandler>();
    handler.GData = &data;
    for (int level = 1; level <= 10; ++level) {
      engine::GameObject& button = w.create_object("Level" + std::to_string(level));
      // Only level 1 begins interactable, as start never touches that button.
      button.add_component<engine::Button>().interactable = level == 1;
      handler.LevelObjs.push_back(button);
      // Level 2 gets the first overlay, which keeps entry i of LockObjs on entry i + 1 of
      // LevelObjs.
      if (level > 1) handler.LockObjs.push_back(w.create_object("Lock", &button.transform()));
    }
    return handler;
  }
};

TEST_P(FullArrays, UnlocksOneLevelPerCompletedLevelUpToTen) {
  const UnlockCase& c = GetParam();
  LevelSelectionHandler& handler = build(c.completed);
  // Capturing has to begin before the frame, because the banner message is logged during start.
  engine::log::Capture log;
  world().frame();
  EXPECT_EQ(handler.LvlUnlocked, c.unlocked);
  // Overlays below the open count must be gone and the rest still active.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(handler.LockObjs[i]->active_self(), i >= c.open) << "overlay " << i;
  // The comparison includes the count itself because level 1 is open anyway: with 3 opened,
  // indices 0 to 3 are interactable.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(handler.LevelObjs[i]->get_component<engine::Button>()->interactable, i <= c.open)
        << "level " << i + 1;
  EXPECT_TRUE(log.contains("Banner Big Destroyed"));
}

// The values surround the cap: 9 is the last count taken directly, 10 and 25 both end at 10 with
// nine overlays removed, and -3 shows that a negative record opens nothing.
INSTANTIATE_TEST_SUITE_P(Progress, FullArrays,
                         ::testing::Values(UnlockCase{-3, -3, 0}, UnlockCase{0, 0, 0},
                                           UnlockCase{3, 3, 3}, UnlockCase{9, 9, 9},
                                           UnlockCase{10, 10, 9}, UnlockCase{25, 10, 9}),
                         [](const auto& info) {
                           // Test names may not contain a minus sign, so negative values are
                           // spelled out and made positive.
                           const int c = info.param.completed;
                           return std::string(c < 0 ? "CompletedMinus" : "Completed") +
                                  std::to_string(c < 0 ? -c : c);
                         });

// A plain TEST_F on the parameterized fixture works as long as nothing calls GetParam; the record
// is passed to build directly.
TEST_F(FullArrays, UnlockLevelsOpensButtonsUpToTheCountButLeavesTheOverlays) {
  LevelSelectionHandler& handler = build(0);
  world().frame();
  // Set after the frame, since start would overwrite it with the record's 0.
  handler.LvlUnlocked = 4;
  handler.UnlockLevels();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(handler.LevelObjs[i]->get_component<engine::Button>()->interactable, i < 4) << i;
  for (auto& lock : handler.LockObjs) EXPECT_TRUE(lock->active_self());
}

// The shipped scene: seven levels, six overlays.
class SelectionScene : public MenuFixture {
 protected:
  // The record must be in place before the scene is entered, because its start reads it.
  void enter_with(std::int32_t completed) {
    world().assets().find<GameData>("asset:GameData")->LevelCompleted = completed;
    enter("LevelSelection");
  }
  LevelSelectionHandler& handler() { return component<LevelSelectionHandler>("level_selection"); }
  // Adds the interactable flags as 0 or 1, so level 1 is included in the result.
  int open_levels() {
    int n = 0;
    for (auto& level : handler().LevelObjs)
      n += level->get_component<engine::Button>()->interactable;
    return n;
  }
  int locks_left() {
    int n = 0;
    for (auto& lock : handler().LockObjs) n += lock->active_self();
    return n;
  }
};

// Here the open count includes level 1, unlike the one in UnlockCase.
struct SceneCase {
  std::int32_t completed;
  int open;
};
void PrintTo(const SceneCase& c, std::ostream* os) { *os << "completed " << c.completed; }

class ShippedScene : public SelectionScene, public ::testing::WithParamInterface<SceneCase> {};

// Six overlays belong to levels 2 to 7, so open levels and remaining overlays add up to 7: a
// record of 3 gives 4 open and 3 locked.
TEST_P(ShippedScene, OpensWhatExistsAndNeverRunsPastTheArrays) {
  enter_with(GetParam().completed);
  ASSERT_EQ(handler().LevelObjs.size(), 7u);
  ASSERT_EQ(handler().LockObjs.size(), 6u);
  EXPECT_EQ(open_levels(), GetParam().open);
  EXPECT_EQ(locks_left(), 7 - GetParam().open);
  // Calling it after start must change nothing, as its range lies within what start has already
  // opened.
  handler().UnlockLevels();
  EXPECT_EQ(open_levels(), GetParam().open);
}

// A record of 6 already opens all seven levels; the higher ones check that surplus indices are
// skipped.
INSTANTIATE_TEST_SUITE_P(Progress, ShippedScene,
                         ::testing::Values(SceneCase{0, 1}, SceneCase{3, 4}, SceneCase{6, 7},
                                           SceneCase{7, 7}, SceneCase{9, 7}, SceneCase{10, 7},
                                           SceneCase{25, 7}),
                         [](const auto& info) {
                           return "Completed" + std::to_string(info.param.completed);
                         });

TEST_F(SelectionScene, ChoosingLevelFourStoresItLoadsTheLoadingSceneAndShowsOneInterstitial) {
  enter("MainMenu");  // where the ad manager comes from
  world().assets().find<GameData>("asset:GameData")->LevelCompleted = 3;
  enter("LevelSelection");
  // An interstitial is requested and given a second to arrive, so that the press has one to show.
  MonetizationManager::instance->LoadInterstitial();
  run(1.0);
  // Taken just before the press, so that only what the press causes is counted.
  const int shows = ads_->fullscreen_shows();
  const int before = clicks();

  component<engine::Button>("level4").press();
  EXPECT_EQ(GameManager::Instance->SelectedLevel, 4);
  EXPECT_EQ(clicks(), before + 1);
  // The scene change waits for the next frame, so the old scene is still active straight after the
  // press.
  EXPECT_EQ(world().active_scene().name(), "LevelSelection");
  world().frame();
  EXPECT_EQ(world().active_scene().name(), "Loading");
  EXPECT_EQ(ads_->fullscreen_shows(), shows + 1);
  EXPECT_EQ(GameManager::Instance->SelectedLevel, 4);
}

// One completed level opens level 2 only, which makes level 3 the first locked one. Pressing it
// must leave both the stored level and the scene unchanged.
TEST_F(SelectionScene, ALockedLevelCannotBeChosen) {
  enter_with(1);
  engine::World& w = world();
  const int level = GameManager::Instance->SelectedLevel;
  component<engine::Button>("level3").press();
  w.frame();
  EXPECT_EQ(GameManager::Instance->SelectedLevel, level);
  EXPECT_EQ(w.active_scene().name(), "LevelSelection");
}

TEST_F(SelectionScene, BackGoesToTheMainMenuWithAClick) {
  // Visiting the main menu first brings in what the later scene relies on, as a player would.
  enter("MainMenu");
  enter("LevelSelection");
  const int before = clicks();
  component<engine::Button>("back_button").press();
  EXPECT_EQ(clicks(), before + 1);
  world().frame();
  EXPECT_EQ(world().active_scene().name(), "MainMenu");
}

TEST_F(SelectionScene, TheBackKeyIsTheBackButton) {
  enter("MainMenu");
  enter("LevelSelection");
  const int before = clicks();
  auto& input = world().system<engine::Input>();
  // The key stays down until it is explicitly released, so the frames that follow all belong to
  // one press.
  input.inject_key("Escape", true);
  world().frame();
  EXPECT_EQ(clicks(), before + 1);
  // The exit confirmation reacts to a held key, so the claim must outlast the scene change and
  // cover the whole press.
  run(0.2);  // a phone's press lasts a few frames
  EXPECT_EQ(world().active_scene().name(), "MainMenu");
  // The same press does not go on to ask whether to leave the game.
  EXPECT_FALSE(object("exit_bg").active_in_hierarchy());
  // The release needs its own frame so that the next injection counts as a new press.
  input.inject_key("Escape", false);
  world().frame();
  input.inject_key("Escape", true);
  world().frame();
  EXPECT_TRUE(object("exit_bg").active_in_hierarchy());  // a new one does
}

}  // namespace
}  // namespace game
