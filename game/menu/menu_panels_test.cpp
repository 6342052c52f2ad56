// The panel handlers and the small screen components of the menu, on the real "MainMenu" scene
// where they live there, and on small scenes built here for the hint arrow.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "game/menu/change_name_handler.h"
#include "game/menu/company_info.h"
#include "game/menu/cross_pro_handler.h"
#include "game/menu/eixt_manager.h"
#include "game/menu/help_manager.h"
#include "game/menu/in_app_purchase_handler.h"
#include "game/menu/menu_test_support.h"
#include "game/menu/tutorial_pannel_handler.h"

namespace game {
namespace {

using menu_test::MenuFixture;

// Shared base for the panel tests. The real scene is entered before the test body runs, so the
// string ids passed to object and component refer to objects in "MainMenu".
class MenuPanelsTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    enter("MainMenu");
  }
  MainMenuHandler& menu() { return component<MainMenuHandler>("menu"); }
  // Reads x alone, which is enough here: the tests treat 1 as a fully open card and 0 as a fully
  // closed one.
  float scale_of(const char* id) { return object(id).transform().local_scale().x; }
  // Looks at the object's own flag and ignores its parents, so a panel that was switched off
  // itself is told apart from one that merely sits under an inactive parent.
  bool active(const char* id) { return object(id).active_self(); }
};

// ---- change name --------------------------------------------------------------------------

struct NameCase {
  const char* name;
  const char* typed;
  bool accepted;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ChangeName : public MenuPanelsTest, public ::testing::WithParamInterface<NameCase> {};

// Emptiness is the sole reason for refusal: the "Blanks" case sends three spaces and expects them
// stored unchanged, so trimming the input in the handler would break it.
TEST_P(ChangeName, AcceptsAnyTextButAnEmptyOne) {
  const NameCase& c = GetParam();
  menu().ChangeNameButtonClick();
  run(0.3);
  component<engine::InputField>("name_input").set_text(c.typed);
  component<ChangeNameHandler>("change_name").SetNamePannel();
  // Outlasts the closing animation, which the next test places between 0.2 and 0.27 seconds. A
  // panel still active after this wait was therefore refused, not caught halfway through closing.
  run(0.3);
  auto& data = *world().assets().find<GameData>("asset:GameData");
  EXPECT_EQ(active("name_warning"), !c.accepted);
  EXPECT_EQ(active("change_name"), !c.accepted);
  // After a refusal the label still reads "Player" while the saved PlayerName stays empty, so the
  // label's text is not a copy of the stored value.
  EXPECT_EQ(component<engine::Text>("name_text").text, c.accepted ? c.typed : "Player");
  EXPECT_EQ(data.PlayerName, c.accepted ? c.typed : "");
  EXPECT_EQ(data.SetPlayerName, c.accepted);
  // A refused name must leave no "name" entry in the store at all; writing an empty string there
  // would also fail.
  EXPECT_EQ(store_.has("name"), c.accepted);
}

// The last argument turns the case name into part of the test name, so the names must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Names, ChangeName,
                         ::testing::Values(NameCase{"Empty", "", false},
                                           NameCase{"Blanks", "   ", true},
                                           NameCase{"Word", "Ghost", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuPanelsTest, AnEmptyNameWarnsThenARealOneHidesTheWarningAndCloses) {
  menu().ChangeNameButtonClick();
  run(0.3);
  auto& panel = component<ChangeNameHandler>("change_name");
  panel.SetNamePannel();
  EXPECT_TRUE(active("name_warning"));
  // Longer than a close takes, so a refusal that still started the closing animation would show up
  // in the two checks that follow.
  run(0.5);
  EXPECT_TRUE(active("change_name"));
  EXPECT_FLOAT_EQ(scale_of("change_name_card"), 1.0f);

  component<engine::InputField>("name_input").set_text("Ghost");
  panel.SetNamePannel();
  // No time passes between the call and these checks, so hiding the warning, updating the label
  // and writing the store must all happen inside SetNamePannel. Closing the card is the part that
  // takes time.
  EXPECT_FALSE(active("name_warning"));
  EXPECT_EQ(component<engine::Text>("name_text").text, "Ghost");
  EXPECT_EQ(store_.get_string("name"), "Ghost");
  run(0.2);
  EXPECT_TRUE(active("change_name"));  // the card is still scaling out
  // Brings the total to 0.27 seconds after the accepted name. The panel is switched off once the
  // card's scale has reached zero.
  run(0.07);
  EXPECT_FALSE(active("change_name"));
  EXPECT_FLOAT_EQ(scale_of("change_name_card"), 0.0f);
}

// ---- tutorial -----------------------------------------------------------------------------

class TutorialTest : public MenuPanelsTest {
 protected:
  TutorialPannelHandler& tutorial() { return component<TutorialPannelHandler>("tutorial"); }
  // Returns the indices of all active pages, not just the first. Comparing the result with a
  // one-element vector thus proves both that the right page shows and that no other was left on.
  std::vector<int> shown() {
    std::vector<int> out;
    const auto& pages = object("tutorial_screens").children();
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i]->active_self()) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(TutorialTest, NextStepsThroughFivePagesAndWrapsHidingTheLast) {
  menu().TutorialButtonClick();
  ASSERT_EQ(object("tutorial_screens").children().size(), 5u);
  EXPECT_EQ(shown(), std::vector<int>{0});
  // Capturing starts after the panel was opened, so the exact log comparison at the end covers the
  // button presses alone.
  engine::log::Capture log;
  for (int expected : {1, 2, 3, 4}) {
    tutorial().TutorialScreenRightBtnClick();
    EXPECT_EQ(shown(), std::vector<int>{expected});
    EXPECT_EQ(tutorial().TutorialCheck, expected);
  }
  // The fifth press, made on page 4: the counter goes from 4 back to 0, and page 4 must be hidden
  // as page 0 appears.
  tutorial().TutorialScreenRightBtnClick();
  EXPECT_EQ(shown(), std::vector<int>{0});
  EXPECT_EQ(tutorial().TutorialCheck, 0);
  // Five presses give ten entries, a message followed by the new page index. The wrap has its own
  // message text, and the comparison is exact, so rewording a log line in the handler means
  // changing this list too.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "Tutorial check if condition1", "1", "Tutorial check if condition2",
                             "2", "Tutorial check if condition3", "3",
                             "Tutorial check if condition4", "4", "ksdgfjksdfgsjkfgk", "0"}));
}

// Two steps forward reach page 2. Of the four presses back, the first two go to 1 and 0; the other
// two find page 0 and must neither wrap to page 4 nor log anything, hence just two messages.
TEST_F(TutorialTest, PreviousStepsBackAndStopsAtTheFirstPage) {
  menu().TutorialButtonClick();
  tutorial().TutorialScreenRightBtnClick();
  tutorial().TutorialScreenRightBtnClick();
  engine::log::Capture log;
  tutorial().TutorialScreenLeftBtnClick();
  EXPECT_EQ(shown(), std::vector<int>{1});
  tutorial().TutorialScreenLeftBtnClick();
  tutorial().TutorialScreenLeftBtnClick();
  tutorial().TutorialScreenLeftBtnClick();
  EXPECT_EQ(shown(), std::vector<int>{0});
  EXPECT_EQ(tutorial().TutorialCheck, 0);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Tutorial check if condition1",
                                                   "Tutorial check if condition0"}));
}

TEST_F(TutorialTest, ClosingOnAnyPageResetsToTheFirstForTheNextOpening) {
  menu().TutorialButtonClick();
  run(0.3);
  for (int i = 0; i < 3; ++i) tutorial().TutorialScreenRightBtnClick();
  ASSERT_EQ(shown(), std::vector<int>{3});
  // The reset happens within this call, while the panel itself stays active for more than 0.3
  // seconds longer, so the first page is already the active one during the closing animation.
  tutorial().TutorialCloseBtnClick();
  EXPECT_EQ(shown(), std::vector<int>{0});
  EXPECT_EQ(tutorial().TutorialCheck, 0);
  run(0.3);
  EXPECT_TRUE(active("tutorial"));
  run(0.07);
  EXPECT_FALSE(active("tutorial"));
  EXPECT_FLOAT_EQ(scale_of("tutorial_card"), 0.0f);

  menu().TutorialButtonClick();
  run(0.3);
  EXPECT_FLOAT_EQ(scale_of("tutorial_card"), 1.0f);
  EXPECT_EQ(shown(), std::vector<int>{0});
  // One more step after reopening shows that the counter and the visible page were reset together:
  // a stale counter of 3 would lead to page 4 here.
  tutorial().TutorialScreenRightBtnClick();
  EXPECT_EQ(shown(), std::vector<int>{1});
}

// ---- store ---------------------------------------------------------------------------------

TEST_F(MenuPanelsTest, StoreCloseScalesTheCardOutThenHidesThePanel) {
  menu().StoreButtonClick();
  run(0.55);
  component<InAppPurchaseHandler>("store").CloseInAppPannel();
  run(0.3);
  EXPECT_TRUE(active("store"));
  run(0.07);
  EXPECT_FALSE(active("store"));
  EXPECT_FLOAT_EQ(scale_of("store_card"), 0.0f);
}

// ---- social pages --------------------------------------------------------------------------

struct SocialCase {
  const char* name;
  // A pointer to member lets one test body drive both the Facebook and the Twitter handler.
  void (CompanyInfo::*press)();
  std::vector<std::string> installed;
  std::string link;
  std::string id;
  // Holds no value when the press must open nothing at all.
  std::optional<std::string> opened;
  bool explained;  // a warning says why nothing opened
};
void PrintTo(const SocialCase& c, std::ostream* os) { *os << c.name; }

class SocialPage : public MenuPanelsTest, public ::testing::WithParamInterface<SocialCase> {};

// The app address needs both the installed package and a page id. If either is missing the web
// link is used, and if that is empty too, nothing opens.
TEST_P(SocialPage, PrefersTheAppWhenItAndThePageIdAreThere) {
  const SocialCase& c = GetParam();
  device_.set_installed_packages(c.installed);
  auto& info = component<CompanyInfo>("company");
  // Both networks get the same link and id, so a case needs no separate fields for the one it
  // presses.
  info.FacebookLink = info.TwitterLink = c.link;
  info.FacebookPageNumber = info.TwitterPageId = c.id;
  engine::log::Capture log;
  (info.*c.press)();
  if (c.opened) {
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0], *c.opened);
  } else {
    EXPECT_TRUE(opened().empty());
  }
  // A warning is expected when a page id is set but there is neither app nor link to use it with.
  // With no id and no link, as in "FacebookNothingSet", the press stays silent even though the app
  // is installed.
  EXPECT_EQ(!log.texts(engine::log::Level::Warning).empty(), c.explained);
}

// Package names are matched whole: the lookalike case installs this name with ".lite" appended and
// still expects the web link.
const char* const kFacebook = "com.facebook.katana";
const char* const kTwitter = "com.twitter.android";

INSTANTIATE_TEST_SUITE_P(Networks, SocialPage,
                         ::testing::Values(SocialCase{"FacebookApp",
                                                      &CompanyInfo::LikeUsFaceBook,
                                                      {"com.android.chrome", kFacebook},
                                                      "https://www.facebook.com/x",
                                                      "104",
                                                      "fb://page/104",
                                                      false},
                                           SocialCase{"FacebookAppWithoutWebLink",
                                                      &CompanyInfo::LikeUsFaceBook,
                                                      {kFacebook},
                                                      "",
                                                      "104",
                                                      "fb://page/104",
                                                      false},
                                           SocialCase{"FacebookWithoutApp",
                                                      &CompanyInfo::LikeUsFaceBook,
                                                      {},
                                                      "https://fb.test/x",
                                                      "104",
                                                      "https://fb.test/x",
                                                      false},
                                           SocialCase{"FacebookLookalikePackage",
                                                      &CompanyInfo::LikeUsFaceBook,
                                                      {"com.facebook.katana.lite"},
                                                      "https://fb.test/x",
                                                      "104",
                                                      "https://fb.test/x",
                                                      false},
                                           SocialCase{"FacebookAppWithoutPageId",
                                                      &CompanyInfo::LikeUsFaceBook,
                                                      {kFacebook},
                                                      "https://fb.test/x",
                                                      "",
                                                      "https://fb.test/x",
                                                      false},
                                           SocialCase{"FacebookOnlyPageIdNoApp",
                                                      &CompanyInfo::LikeUsFaceBook,
                                                      {},
                                                      "",
                                                      "104",
                                                      std::nullopt,
                                                      true},
                                           SocialCase{"FacebookNothingSet",
                                                      &CompanyInfo::LikeUsFaceBook,
                                                      {kFacebook},
                                                      "",
                                                      "",
                                                      std::nullopt,
                                                      false},
                                           SocialCase{"TwitterApp",
                                                      &CompanyInfo::LikeUsTwitter,
                                                      {kTwitter},
                                                      "https://x.test/c",
                                                      "77",
                                                      "twitter://user?user_id=77",
                                                      false},
                                           SocialCase{"TwitterWithoutApp",
                                                      &CompanyInfo::LikeUsTwitter,
                                                      {kFacebook},
                                                      "https://x.test/c",
                                                      "77",
                                                      "https://x.test/c",
                                                      false},
                                           SocialCase{"TwitterOnlyPageIdNoApp",
                                                      &CompanyInfo::LikeUsTwitter,
                                                      {},
                                                      "",
                                                      "77",
                                                      std::nullopt,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first press uses the link the component already has. The second comes after clearing it, so
// a count of one proves that an empty link opens nothing.
TEST_F(MenuPanelsTest, YoutubeOpensItsLinkOnlyWhenSet) {
  auto& info = component<CompanyInfo>("company");
  info.LikeUsYoutube();
  info.YoutubeLink.clear();
  info.LikeUsYoutube();
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0], "https://www.youtube.com/@nightshadegames");
}

// Goes through the scene's own button rather than calling the handler, which also checks the
// button's binding and the link and page id configured in the scene. The same button switches from
// web link to app address once the package is installed.
TEST_F(MenuPanelsTest, TheSceneFacebookButtonOpensTheConfiguredPage) {
  menu().InfoButtonClick();
  run(1.2);
  component<engine::Button>("info_facebook").press();
  device_.set_installed_packages({kFacebook});
  component<engine::Button>("info_facebook").press();
  ASSERT_EQ(opened().size(), 2u);
  EXPECT_EQ(opened()[0], "https://www.facebook.com/nightshadegames.creak");
  EXPECT_EQ(opened()[1], "fb://page/104729361849362");
}

// ---- exit confirmation ---------------------------------------------------------------------

class ExitTest : public MenuPanelsTest {
 protected:
  // Runs one frame per call, so a press and its release always fall in separate frames and the
  // menu gets to see the key down.
  void back_key(bool down) {
    world().system<engine::Input>().inject_key("Escape", down);
    world().frame();
  }
  // The scale is compared exactly, so this is true once the opening has finished and landed on 1,
  // not while the card is still bouncing.
  bool all_shown() {
    return active("exit_bg") && active("exit_yes") && active("exit_no") &&
           scale_of("exit_card") == 1.0f;
  }
  bool all_hidden() {
    return !active("exit_bg") && !active("exit_yes") && !active("exit_no") &&
           scale_of("exit_card") == 0.0f;
  }
};

TEST_F(ExitTest, CancelHidesEverythingAndTheBackKeyBringsItBack) {
  ASSERT_TRUE(all_hidden());
  back_key(true);
  // The background appears in the very frame of the press, whereas the yes button is still hidden
  // then and comes later in the opening.
  EXPECT_TRUE(active("exit_bg"));
  EXPECT_FALSE(active("exit_yes"));
  back_key(false);
  run(0.55);
  EXPECT_TRUE(all_shown());

  component<EixtManager>("exit_manager").ExitNoBtn();
  run(0.55);
  EXPECT_TRUE(all_hidden());

  back_key(true);
  back_key(false);
  run(0.55);
  EXPECT_TRUE(all_shown());
  EXPECT_FALSE(engine::app::quit_requested());
}

TEST_F(ExitTest, HoldingTheKeyKeepsRestartingTheOpeningAndRunsWhilePaused) {
  // With the time scale at zero, the opening can finish only if it is driven by unscaled time.
  world().set_time_scale(0.0f);
  back_key(true);
  run(2.0);  // held: every frame starts the bounce again from where it is
  EXPECT_TRUE(active("exit_bg"));
  EXPECT_TRUE(active("exit_yes"));
  back_key(false);
  // The full state is checked only after the release, because the restarts during the hold keep
  // the scale from being settled. From here one uninterrupted opening has time to end.
  run(0.55);
  EXPECT_TRUE(all_shown());
}

TEST_F(ExitTest, BehindAFullScreenAdTheBackKeyClosesTheAdAndNeverReachesTheMenu) {
  run(1.0);  // the menu's interstitial has loaded
  MonetizationManager::instance->ShowGoogleInterstitialMediation();
  world().frame();
  ASSERT_TRUE(ads_->fullscreen());
  back_key(true);
  EXPECT_FALSE(ads_->fullscreen());  // a phone's back closes the ad
  run(0.6);                          // held on: still the ad's press, not the menu's
  back_key(false);
  // As long as a full opening needs, so an exit card triggered late by the held key or its release
  // would be visible by now.
  run(0.6);
  EXPECT_TRUE(all_hidden());
  // The next press is the menu's again.
  back_key(true);
  back_key(false);
  run(0.55);
  EXPECT_TRUE(all_shown());
}

TEST_F(ExitTest, YesQuits) {
  // The quit request is kept outside the world, so it is cleared beforehand to prove that this
  // press sets it, and again afterwards so that it does not carry over into another test.
  engine::app::reset_quit_requested();
  component<EixtManager>("exit_manager").ExitYesBtn();
  EXPECT_TRUE(engine::app::quit_requested());
  engine::app::reset_quit_requested();
}

// ---- cross-promotion -----------------------------------------------------------------------

TEST_F(MenuPanelsTest, CrossPromotionAppearsAfterFourAndAHalfSecondsOfRealTime) {
  world().set_time_scale(0.0f);
  const char* parts[] = {"promo_icon", "promo_play", "promo_ad", "promo_text"};
  // 4.4 seconds and then 4.4 + 0.15 = 4.55 bracket the 4.5 second delay. Time is paused, so the
  // delay has to count real time.
  run(4.4);
  for (const char* id : parts) EXPECT_FALSE(active(id)) << id;
  run(0.15);
  for (const char* id : parts) EXPECT_TRUE(active(id)) << id;
  // The block must also stay: a long wait rules out that it hides itself again.
  run(10);
  for (const char* id : parts) EXPECT_TRUE(active(id)) << id;
}

// ---- hint arrow ----------------------------------------------------------------------------

class HintArrowTest : public MenuFixture {
 protected:
  // Builds a scene with three hints. Marker i stands at (i, 1, 0), turned 30 * (i + 1) degrees,
  // and its arrow target is (i, 3, 0); the two lists are parallel, one index per level.
  HelpManager& build(int level) {
    engine::World& w = world();
    engine::GameObject& manager = w.create_object("GameManager");
    manager.add_component<GameManager>().SelectedLevel = level;
    arrow = &w.create_object("Arrow");
    // Starts hidden, so an active arrow later on can be put down to HelpManager.
    arrow->set_active(false);
    // Stays open until build returns, so it spans adding HelpManager and filling in its lists and
    // arrow, and ends before the caller runs the first frame.
    engine::World::Batch batch(w);
    engine::GameObject& holder = w.create_object("Help");
    auto& help = holder.add_component<HelpManager>();
    for (int i = 0; i < 3; ++i) {
      engine::GameObject& marker = w.create_object("Marker" + std::to_string(i + 1));
      marker.transform().set_local_position({float(i), 1.0f, 0});
      marker.transform().set_local_euler_angles({0, 30.0f * float(i + 1), 0});
      help.HelpTransforms.push_back(marker);
      help.ArrowPostion.push_back({float(i), 3.0f, 0});
    }
    help.Arrow = arrow;
    return help;
  }
  // Set by build and null until then, so tests must call build before using it.
  engine::GameObject* arrow = nullptr;
};

// Level 3 maps to index 2: angle 30 * 3 = 90, start (2, 1, 0), target height 3. The arrow takes
// half a second each way, so its height reads 3, 1, 3 at 0.5, 1.0 and 1.5 seconds.
TEST_F(HintArrowTest, LevelThreeStartsAtTheThirdMarkerAndBobsWhilePaused) {
  build(3);
  world().set_time_scale(0.0f);
  world().frame();
  ASSERT_TRUE(arrow->active_self());
  EXPECT_NEAR(arrow->transform().local_euler_angles().y, 90.0f, 1e-3f);
  EXPECT_EQ(arrow->transform().position(), (engine::Vec3{2, 1, 0}));
  run(0.5);
  EXPECT_NEAR(arrow->transform().position().y, 3.0f, 1e-3f);
  run(0.5);
  EXPECT_NEAR(arrow->transform().position().y, 1.0f, 1e-3f);
  run(0.5);
  EXPECT_NEAR(arrow->transform().position().y, 3.0f, 1e-3f);
}

TEST_F(HintArrowTest, ALevelWithoutAHintLeavesTheArrowAloneAndSaysSo) {
  // Three hints exist, so level 4 is the first number past the end of the lists.
  build(4);
  // Opened after build, so the message has to come from the first frame and not from setting up
  // the scene.
  engine::log::Capture log;
  world().frame();
  EXPECT_FALSE(arrow->active_self());
  EXPECT_TRUE(log.contains("HelpManager has no hint for level 4"));
}

}  // namespace
}  // namespace game
