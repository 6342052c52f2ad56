#include "game/online/leaderboard_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/ease.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_types.h"
#include "engine/ui/scroll_layout.h"
#include "game/online/main_menu_link.h"
#include "game/online/register_types.h"

namespace game {
namespace {

using service::LoginProvider;

// A component as well as a MainMenuLink, because set_main_menu takes a component and drops one
// that does not implement the link.
class CountingMenu : public engine::Behaviour, public MainMenuLink {
 public:
  void UpdatePlayerName(std::string playerName) override { names.push_back(playerName); }
  void OnLeaderboardReadyToShow() override { ++ready; }
  std::vector<std::string> names;
  int ready = 0;
};

class LeaderboardManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ui::register_types(engine::types());
    online::register_types(engine::types());
    // The static reference is shared by all tests, and awake() only fills it while it is empty, so
    // it is cleared before the new view wakes.
    LeaderboardManager::Instance = nullptr;

    engine::GameObject& canvas = world.create_object("Canvas");
    menu = &canvas.add_component<CountingMenu>();
    // OnLeaderboardReadyEvent ends in require_main_menu(), which throws when no menu is
    // registered.
    set_main_menu(menu);

    engine::GameObject& bg = world.create_object("LeaderBoardBg", &canvas.transform());
    bg.set_active(false);
    engine::GameObject& panel = world.create_object("LeaderBoardPannel", &bg.transform());
    engine::GameObject& scroll = world.create_object("Scroll", &panel.transform());
    engine::GameObject& content = world.create_object("Content", &scroll.transform());
    // Three different non-zero values, so that the Showfromfirst test can tell a change of y from
    // a reset of the whole position.
    content.transform().set_local_position({12, 40, 3});

    // The template sits apart from the list, scaled and turned, so a row that copied its
    // placement as is would show it.
    engine::GameObject& tab = world.create_object("Tab", &canvas.transform());
    tab.transform().set_local_scale({2, 2, 2});
    tab.transform().set_local_euler_angles({0, 0, 30});
    // Takes child index 0, which puts the labels at 1, 2 and 3, the indices SetPlayerData writes
    // to.
    world.create_object("Background", &tab.transform());
    add_label(tab, "Rank", "#");
    add_label(tab, "Name", "");
    add_label(tab, "Score", "");
    // SetPlayerData only ever turns a badge on, so the template must have both off.
    world.create_object("GooglePlay", &tab.transform()).set_active(false);
    world.create_object("GameCenter", &tab.transform()).set_active(false);

    // awake() has run by the time add_component returns, before the references below are filled
    // in; it uses none of them.
    view = &canvas.add_component<LeaderboardManager>();
    view->Parent = content.transform();
    view->Tab = tab;
    view->LeaderBoardPannel = panel;
    view->LeaderBoardBg = bg;
  }

  // The menu registration is global too; clearing it keeps it from carrying over into the next
  // test.
  void TearDown() override { set_main_menu(nullptr); }

  void add_label(engine::GameObject& row, const char* name, const char* text) {
    engine::GameObject& go = world.create_object(name, &row.transform());
    go.add_component<engine::Text>().text = text;
  }

  // Entry i is named "P" plus i, so a row's name tells where its entry stood before sorting:
  // players({40, 90}) gives P0 with 40 and P1 with 90. The CustomId origination lights no badge.
  static std::vector<PlayerData> players(const std::vector<int>& scores) {
    std::vector<PlayerData> out;
    for (std::size_t i = 0; i < scores.size(); ++i) {
      out.push_back({"P" + std::to_string(i), "id" + std::to_string(i),
                     static_cast<std::int32_t>(i), scores[i], LoginProvider::CustomId});
    }
    return out;
  }

  static std::string label(engine::GameObject& row, int child) {
    return row.transform().child(child).game_object().get_component<engine::Text>()->text;
  }

  static bool badge(engine::GameObject& row, const char* name) {
    // Reads the badge's own flag, since the background above the list is inactive in most tests.
    return row.transform().find(name)->game_object().active_self();
  }

  // The rows under the list holder, once pending destroys are done.
  std::vector<engine::GameObject*> rows() {
    // The view only marks old rows for destruction, and they stay children of the list until the
    // frame ends.
    world.frame();
    std::vector<engine::GameObject*> out;
    engine::Transform& content = *view->Parent;
    for (int i = 0; i < content.child_count(); ++i) out.push_back(&content.child(i).game_object());
    return out;
  }

  engine::World world;
  CountingMenu* menu = nullptr;
  LeaderboardManager* view = nullptr;
};

// The second view wakes while the first is still registered and leaves it alone. Destroying the
// first empties the weak reference, so the third one can take its place.
TEST_F(LeaderboardManagerTest, FirstViewRegistersAndASecondDoesNot) {
  EXPECT_EQ(LeaderboardManager::Instance.get(), view);
  world.create_object("Other").add_component<LeaderboardManager>();
  EXPECT_EQ(LeaderboardManager::Instance.get(), view);
  world.destroy_immediate(view->game_object());
  auto& third = world.create_object("Third").add_component<LeaderboardManager>();
  EXPECT_EQ(LeaderboardManager::Instance.get(), &third);
}

// The two 90s come in as P1 and P2 and must stay in that order, ahead of P0 with 40 and P3 with
// 10.
TEST_F(LeaderboardManagerTest, SortsByScoreKeepingTheOrderOfEqualScores) {
  engine::log::Capture log;
  std::vector<PlayerData> entries = players({40, 90, 90, 10});
  view->OnLeaderboardReadyEvent("TotalScore", entries);

  auto built = rows();
  ASSERT_EQ(built.size(), 4u);
  const char* names[] = {"P1", "P2", "P0", "P3"};
  const char* scores[] = {"90", "90", "40", "10"};
  for (std::size_t i = 0; i < built.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(label(*built[i], 2), names[i]);
    EXPECT_EQ(label(*built[i], 3), scores[i]);
    EXPECT_EQ(label(*built[i], 1), "#");  // ranks 1 to 4 keep the template's content
    EXPECT_EQ(built[i]->get_component<engine::Text>(), nullptr);
  }
  EXPECT_EQ(view->_tabs.size(), 4u);
  EXPECT_EQ(log.count("Leader Board Ready to Show Event Calling"), 1u);
  // With the default limit of 100 the rows are built straight from the sorted list, a branch that
  // does not log this line.
  EXPECT_EQ(log.count("Setting Player Data"), 0u);
  EXPECT_EQ(menu->ready, 1);
}

// An unstable sort may keep a short list in order by luck, so this one has sixty entries with only
// three different scores, twenty of each.
TEST_F(LeaderboardManagerTest, ManyEqualScoresKeepTheirIncomingOrder) {
  std::vector<int> scores;
  for (int i = 0; i < 60; ++i) scores.push_back(i % 3);
  view->OnLeaderboardReadyEvent("TotalScore", players(scores));

  auto built = rows();
  ASSERT_EQ(built.size(), 60u);
  std::vector<std::string> expected;
  // Builds the expected order by score, then by incoming index: P2, P5 up to P59, then P1, P4 and
  // so on, then P0, P3 and so on.
  for (int score : {2, 1, 0})
    for (int i = 0; i < 60; ++i)
      if (i % 3 == score) expected.push_back("P" + std::to_string(i));
  for (std::size_t i = 0; i < built.size(); ++i) EXPECT_EQ(label(*built[i], 2), expected[i]) << i;
}

TEST_F(LeaderboardManagerTest, RankLabelsStartAtFiveAndMissingNamesShowNoName) {
  std::vector<PlayerData> entries = players({60, 50, 40, 30, 20, 10});
  // The scores already fall, so entry 4 lands on rank 5, the first rank whose label is written.
  entries[4].DisplayName = "";
  view->OnLeaderboardReadyEvent("TotalScore", entries);

  auto built = rows();
  ASSERT_EQ(built.size(), 6u);
  EXPECT_EQ(label(*built[3], 1), "#");
  EXPECT_EQ(label(*built[4], 1), "5");
  EXPECT_EQ(label(*built[5], 1), "6");
  EXPECT_EQ(label(*built[4], 2), "NO NAME");
  EXPECT_EQ(label(*built[5], 2), "P5");
}

TEST_F(LeaderboardManagerTest, BadgeFollowsTheAccountsOrigination) {
  struct Case {
    LoginProvider origination;
    bool google_play;
    bool game_center;
  };
  const Case cases[] = {
      {LoginProvider::GooglePlay, true, false}, {LoginProvider::GameCenter, false, true},
      {LoginProvider::CustomId, false, false},  {LoginProvider::AndroidDevice, false, false},
      {LoginProvider::IosDevice, false, false},
  };
  std::vector<PlayerData> entries;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Falling scores from 100 to 96 keep the rows in the order of the cases, so row i can be
    // checked against case i.
    entries.push_back({"P", "id", 0, 100 - static_cast<int>(i), cases[i].origination});
  }
  view->OnLeaderboardReadyEvent("TotalScore", entries);

  auto built = rows();
  ASSERT_EQ(built.size(), std::size(cases));
  for (std::size_t i = 0; i < built.size(); ++i) {
    SCOPED_TRACE(service::login_provider_name(cases[i].origination));
    EXPECT_EQ(badge(*built[i], "GooglePlay"), cases[i].google_play);
    EXPECT_EQ(badge(*built[i], "GameCenter"), cases[i].game_center);
  }
}

// The template is scaled by 2 and turned by 30 degrees, so these values hold only if SetPlayerData
// resets both on the copy.
TEST_F(LeaderboardManagerTest, RowsGoUnderTheListWithUnitScaleAndNoRotation) {
  view->OnLeaderboardReadyEvent("TotalScore", players({5}));
  auto built = rows();
  ASSERT_EQ(built.size(), 1u);
  engine::Transform& row = built[0]->transform();
  EXPECT_EQ(row.parent(), view->Parent.get());
  EXPECT_EQ(row.local_scale(), engine::Vec3::one());
  EXPECT_EQ(row.local_rotation(), engine::Quat::identity());
  EXPECT_EQ(view->_tabs[0].get(), built[0]);
}

// The limit counts as a last index: with 24, indices 0 to 24 are taken, which makes 25 rows. Of
// the scores 0 to 99 those are 99 down to 75.
TEST_F(LeaderboardManagerTest, RowLimitShowsTheFirstLimitPlusOneEntries) {
  engine::log::Capture log;
  view->SetLeaderboardPlayer = 24;
  std::vector<int> scores;
  for (int i = 0; i < 100; ++i) scores.push_back(i);  // lowest first: the sort must reverse it
  view->OnLeaderboardReadyEvent("TotalScore", players(scores));

  auto built = rows();
  ASSERT_EQ(built.size(), 25u);
  EXPECT_EQ(log.count("Setting Player Data"), 25u);
  ASSERT_EQ(view->pd.size(), 25u);
  EXPECT_EQ(view->pd.front().Score, 99);
  EXPECT_EQ(view->pd.back().Score, 75);
  EXPECT_EQ(label(*built[24], 1), "25");
  EXPECT_EQ(label(*built[24], 3), "75");
}

// A limit of 10 asks for 11 entries; the loop must also stop at the end of the three there are.
TEST_F(LeaderboardManagerTest, RowLimitLongerThanTheListShowsEveryEntry) {
  view->SetLeaderboardPlayer = 10;
  view->OnLeaderboardReadyEvent("TotalScore", players({3, 2, 1}));
  EXPECT_EQ(rows().size(), 3u);
}

TEST_F(LeaderboardManagerTest, SecondLeaderboardReplacesEveryRow) {
  // Runs both branches of the view: 100 shows the whole list, 1 shows the top two through pd.
  for (int limit : {100, 1}) {
    SCOPED_TRACE(limit);
    view->SetLeaderboardPlayer = limit;
    view->OnLeaderboardReadyEvent("TotalScore", players({1, 2, 3}));
    rows();
    view->OnLeaderboardReadyEvent("TotalScore", players({7, 8}));
    auto built = rows();
    // With the limit 1 a kept top list would put the first leaderboard's two rows back first.
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(label(*built[0], 3), "8");
    EXPECT_EQ(label(*built[1], 3), "7");
    EXPECT_EQ(view->_tabs.size(), 2u);
  }
  // Left by the last pass, with the limit 1; the branch for 100 does not touch pd.
  EXPECT_EQ(view->pd.size(), 2u);
}

TEST_F(LeaderboardManagerTest, ListIsLaidOutAndScrolledToItsNormalizedOrigin) {
  // A 400-high viewport over a list of 100-high rows that grows with them.
  engine::GameObject& scroll = view->Parent->game_object().parent()->transform().game_object();
  // Climbs from the scroll object through the panel and the background to the canvas.
  auto& canvas_rect = scroll.parent()->parent()->parent()->add_component<engine::RectTransform>();
  canvas_rect.game_object().add_component<engine::Canvas>();
  scroll.parent()->add_component<engine::RectTransform>().size_delta = {400, 400};
  scroll.add_component<engine::RectTransform>().size_delta = {400, 400};
  auto& list = view->Parent->game_object().add_component<engine::RectTransform>();
  // Anchored and pivoted at its top edge, the list has an anchored y equal to how far it has moved
  // up.
  list.anchor_min = list.anchor_max = list.pivot = {0.5f, 1};
  view->Parent->game_object().add_component<engine::VerticalLayoutGroup>();
  // Set on the template, so each row copied from it is 100 high.
  view->Tab->add_component<engine::RectTransform>().size_delta = {400, 100};
  auto& scroll_rect = scroll.add_component<engine::ScrollRect>();
  scroll_rect.content = list;
  view->LeaderBoardBg->set_active(true);

  view->OnLeaderboardReadyEvent("TotalScore", players({5, 4, 3, 2, 1, 0}));
  // Six rows of 100 each.
  EXPECT_FLOAT_EQ(list.size_delta.y, 600);
  EXPECT_FLOAT_EQ(list.anchored_position().y, 200);  // scrolled to the bottom: 600 - 400
  EXPECT_FLOAT_EQ(scroll_rect.normalized_position().y, 0);
}

// An empty answer must still clear the earlier row and call the menu, so the count reaches 2.
TEST_F(LeaderboardManagerTest, EmptyLeaderboardStillEnablesTheMenuButton) {
  view->OnLeaderboardReadyEvent("TotalScore", players({4}));
  view->OnLeaderboardReadyEvent("TotalScore", {});
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(menu->ready, 2);
}

TEST_F(LeaderboardManagerTest, OpenShowsTheBackgroundAndCloseScalesThePanelOutFirst) {
  view->OpenLeaderBoard();
  EXPECT_TRUE(view->LeaderBoardBg->active_self());

  view->CloseLeaderBoard();
  // From 1 to 0 along InOutBack over 0.35 s of scaled time. Frames where the curve leaves
  // [0, 1] are skipped: what a tween writes there is the tweening library's business.
  const double closing = world.time().time;
  int compared = 0;
  // Stops short of the tween's 0.35 s, so the background must still be active after the loop.
  while (world.time().time - closing < 0.3) {
    world.frame();
    const float t = static_cast<float>((world.time().time - closing) / 0.35);
    const float expected = 1 - engine::evaluate(engine::Ease::InOutBack, t);
    if (expected <= 0 || expected >= 1) continue;
    EXPECT_NEAR(view->LeaderBoardPannel->transform().local_scale().x, expected, 1e-4f) << t;
    ++compared;
  }
  // Makes sure the skipping above has not left the loop without real comparisons.
  EXPECT_GE(compared, 3);
  EXPECT_TRUE(view->LeaderBoardBg->active_self());
  // Scaled time: the panel stands still while the game is paused.
  world.set_time_scale(0);
  world.run_for(1.0);
  EXPECT_TRUE(view->LeaderBoardBg->active_self());
  world.set_time_scale(1);
  // At least 0.3 s had passed before the pause, so another 0.1 s goes beyond 0.35 s and the
  // completion hides the background.
  world.run_for(0.1);
  EXPECT_FALSE(view->LeaderBoardBg->active_self());
  EXPECT_NEAR(view->LeaderBoardPannel->transform().local_scale().x, 0.0f, 1e-5f);
}

TEST_F(LeaderboardManagerTest, ShowfromfirstMovesOnlyTheListsY) {
  view->Showfromfirst();
  const engine::Vec3 p = view->Parent->local_position();
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, -2360.596f);
  EXPECT_FLOAT_EQ(p.z, 3);
}

}  // namespace
}  // namespace game
