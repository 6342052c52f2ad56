// Which clock and which easing curve each menu tween runs on. The settings and share rows and the
// exit card keep moving while the game is paused; the menu's own slides and pops and the other
// panels' tweens stand still. The curve cases compare every frame's value with the easing curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "engine/tween/ease.h"
#include "game/menu/about_panel_handler.h"
#include "game/menu/change_name_handler.h"
#include "game/menu/eixt_manager.h"
#include "game/menu/in_app_purchase_handler.h"
#include "game/menu/info_pannel_handler.h"
#include "game/menu/menu_test_support.h"
#include "game/menu/setting_panel_handler.h"
#include "game/menu/tutorial_pannel_handler.h"

namespace game {
namespace {

using menu_test::MenuFixture;

// Each test gets its own fixture with the MainMenu scene loaded and its first frame already run,
// so the menu's start() calls are behind it.
class MenuClockTest : public MenuFixture {
 public:
  // Open to the case table's steps.
  using MenuFixture::component;
  using MenuFixture::object;
  MainMenuHandler& menu() { return component<MainMenuHandler>("menu"); }

 protected:
  // The base set-up goes first: it registers the component types and loads the build that enter()
  // takes the scene from.
  void SetUp() override {
    MenuFixture::SetUp();
    enter("MainMenu");
  }
};

// Selects the one float a case compares: x scale for pops and shrinks, local x for slides.
enum class Watch { ScaleX, LocalX };

// One row of the pause test. The clock is stopped between prepare and act, so only the tween that
// act starts is judged.
struct ClockCase {
  const char* name;
  // Run at normal speed first, to bring a panel to where the tween under test starts.
  std::function<void(MenuClockTest&)> prepare;
  std::function<void(MenuClockTest&)> act;
  const char* watched;
  Watch what;
  // True when the watched value must change at time scale zero, false when it must stay exactly
  // where it was.
  bool real_time;
};
// GoogleTest finds this overload by argument type and prints the case name in failures; without it
// the struct would be dumped as raw bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class MenuClock : public MenuClockTest, public ::testing::WithParamInterface<ClockCase> {
 protected:
  // Looks the object up again on each call, so the reading is the transform's current state.
  float value() {
    const engine::Transform& t = object(GetParam().watched).transform();
    return GetParam().what == Watch::ScaleX ? t.local_scale().x : t.local_position().x;
  }
};

TEST_P(MenuClock, MovesWhilePausedOnlyOnRealTime) {
  const ClockCase& c = GetParam();
  // A null prepare leaves the std::function empty, and calling it would throw. The one second that
  // follows lets the opening finish: the info card's pop, for example, takes 0.25 s.
  if (c.prepare) {
    c.prepare(*this);
    run(1.0);
  }
  world().set_time_scale(0.0f);
  // Read before act, so a jump that act makes at once, without any tween, also counts as movement
  // and fails a game-clock case.
  const float before = value();
  c.act(*this);
  // Longer than the real-time tweens in the table (0.25 s for the sound row and share logo, 0.5 s
  // for the exit card), so those are compared at their end, 1 against a start of 0.
  run(0.6);
  if (c.real_time)
    EXPECT_NE(value(), before);
  else
    EXPECT_FLOAT_EQ(value(), before);
}

// These four openers serve twice: as the act of a card's pop case and as the prepare of its
// closing case.
void open_change_name(MenuClockTest& t) { t.menu().ChangeNameButtonClick(); }
void open_store(MenuClockTest& t) { t.menu().StoreButtonClick(); }
void open_tutorial(MenuClockTest& t) { t.menu().TutorialButtonClick(); }
void open_info(MenuClockTest& t) { t.menu().InfoButtonClick(); }

// The lambda at the end turns each name into the test's suffix, so names must be unique within the
// table and use only letters, digits and underscores. Rows that call set_active(true) show the
// panel without pressing the menu's button, which leaves act to start the handler's tween itself.
INSTANTIATE_TEST_SUITE_P(
    Tweens, MenuClock,
    ::testing::Values(
        ClockCase{"SettingsPanelScale", nullptr,
                  [](MenuClockTest& t) { t.menu().SettingsButtonClick(); }, "settings",
                  Watch::ScaleX, false},
        ClockCase{"SettingsRows", [](MenuClockTest& t) { t.object("settings").set_active(true); },
                  [](MenuClockTest& t) {
                    // The sound row is watched because it is first in the handler's chain; the
                    // music row and back button start only when the step before them completes.
                    t.component<SettingPanelHandler>("settings").OpenSettingPanel();
                  },
                  "settings_sound", Watch::ScaleX, true},
        ClockCase{"ShareCardSlide", nullptr, [](MenuClockTest& t) { t.menu().ShareButtonClick(); },
                  "share_card", Watch::LocalX, false},
        ClockCase{
            "ShareLogo", [](MenuClockTest& t) { t.object("share").set_active(true); },
            [](MenuClockTest& t) { t.component<AboutPanelHandler>("share").OpenAboutPanel(); },
            "share_logo", Watch::ScaleX, true},
        ClockCase{"InfoCardPop", nullptr, open_info, "info_card", Watch::ScaleX, false},
        ClockCase{
            "InfoLogo", [](MenuClockTest& t) { t.object("info").set_active(true); },
            [](MenuClockTest& t) { t.component<InfoPannelHandler>("info").InfoPannelOpening(); },
            "info_logo", Watch::ScaleX, false},
        ClockCase{
            "InfoClose", open_info,
            [](MenuClockTest& t) { t.component<InfoPannelHandler>("info").InfoPannelClose(); },
            "info_card", Watch::ScaleX, false},
        ClockCase{"TutorialCardPop", nullptr, open_tutorial, "tutorial_card", Watch::ScaleX, false},
        ClockCase{"TutorialClose", open_tutorial,
                  [](MenuClockTest& t) {
                    // The handler's closing tween does not ask to ignore the time scale, so the
                    // card has to stay at full size here.
                    t.component<TutorialPannelHandler>("tutorial").TutorialCloseBtnClick();
                  },
                  "tutorial_card", Watch::ScaleX, false},
        ClockCase{"ChangeNameCardPop", nullptr, open_change_name, "change_name_card", Watch::ScaleX,
                  false},
        ClockCase{"ChangeNameClose", open_change_name,
                  [](MenuClockTest& t) {
                    // Opening first is what gives a closing case its meaning: a card already at
                    // scale 0 would stay at 0 on either clock.
                    t.component<ChangeNameHandler>("change_name").CloseNamePannel();
                  },
                  "change_name_card", Watch::ScaleX, false},
        ClockCase{"LeaderboardCardPop", nullptr,
                  [](MenuClockTest& t) { t.menu().LeaderBoardButtonClick(); }, "lb_card",
                  Watch::ScaleX, false},
        ClockCase{"StoreCardPop", nullptr, open_store, "store_card", Watch::ScaleX, false},
        ClockCase{
            "StoreClose", open_store,
            [](MenuClockTest& t) { t.component<InAppPurchaseHandler>("store").CloseInAppPannel(); },
            "store_card", Watch::ScaleX, false},
        ClockCase{
            "ExitCard", nullptr,
            [](MenuClockTest& t) { t.component<EixtManager>("exit_manager").showExitPanel(); },
            "exit_card", Watch::ScaleX, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The curve of the first tween each operation starts: every frame's value has to be the curve's
// value at the time that has passed (the tween may first move in the frame after it was made).
struct CurveCase {
  const char* name;
  std::function<void(MenuClockTest&)> prepare;
  std::function<void(MenuClockTest&)> act;
  const char* watched;
  Watch what;
  // The value the object must hold just before act; the test asserts it rather than setting it.
  float from;
  float to;
  // Full length of the tween. It scales elapsed time into the curve's input and also decides how
  // long the test samples.
  float seconds;
  engine::Ease ease;
};
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

class MenuCurve : public MenuClockTest, public ::testing::WithParamInterface<CurveCase> {
 protected:
  float value() {
    const engine::Transform& t = object(GetParam().watched).transform();
    return GetParam().what == Watch::ScaleX ? t.local_scale().x : t.local_position().x;
  }
  // Expected value after the given time: the elapsed share of the duration goes through the curve,
  // and the result blends from with to. For the share card's 1.2 s OutQuad slide, 0.6 s gives 0.5,
  // the curve gives 0.75, and the card should be three quarters of the way. The blend is not
  // clamped, since the Back curves leave the 0 to 1 range.
  float at(double elapsed) {
    const CurveCase& c = GetParam();
    const float p = engine::evaluate(c.ease, static_cast<float>(elapsed / c.seconds));
    return c.from + (c.to - c.from) * p;
  }
};

TEST_P(MenuCurve, FollowsItsEasingCurve) {
  const CurveCase& c = GetParam();
  if (c.prepare) {
    c.prepare(*this);
    // Longer than the pause test's one second because sliding panels need it: the share card alone
    // takes 2 s to come in.
    run(3.0);
  }
  // Stops the test on a wrong start, since every later comparison is computed from this value.
  ASSERT_FLOAT_EQ(value(), c.from);
  // Taken before act, so elapsed time counts from the moment the tween is made. The test leaves
  // the time scale alone, so unscaled time suits tweens on either clock.
  const double begun = world().time().unscaled_time;
  c.act(*this);
  // Scales with the distance travelled: a scale change of 1 or less allows 0.001, a slide of 500
  // units would allow 0.5.
  const float tolerance = 1e-3f * std::max(1.0f, std::abs(c.to - c.from));
  int frames = 0;
  // Sampling ends at nine tenths of the duration, before completion callbacks act on the panel.
  // For a 0.25 s tween no frame starts later than 0.225 s.
  while (world().time().unscaled_time - begun < c.seconds * 0.9) {
    world().frame();
    const double elapsed = world().time().unscaled_time - begun;
    const double step = world().time().unscaled_delta_time;
    const float v = value();
    // Either candidate may match: the tween has counted this frame, or it runs one frame behind.
    // On the first frame elapsed equals step, so the second candidate is the curve at time zero,
    // the start value.
    EXPECT_TRUE(std::abs(v - at(elapsed)) < tolerance ||
                std::abs(v - at(elapsed - step)) < tolerance)
        << "frame " << frames << ": " << v << " is neither " << at(elapsed) << " nor "
        << at(elapsed - step);
    ++frames;
  }
  // Guards against a hollow pass: with a few huge frames the loop would end having compared almost
  // nothing.
  EXPECT_GT(frames, 3);
}

void open_settings(MenuClockTest& t) { t.menu().SettingsButtonClick(); }
// The act of ShareCardIn and the prepare of ShareCardOut; show_exit is shared between ExitShow and
// ExitHide in the same way.
void open_share(MenuClockTest& t) { t.menu().ShareButtonClick(); }
void show_exit(MenuClockTest& t) { t.component<EixtManager>("exit_manager").showExitPanel(); }

// Closing rows start from the value their opening ends on, so from and to swap. InfoLogo is the
// one scale row that does not run between 0 and 1: it grows from 1 to 1.3.
INSTANTIATE_TEST_SUITE_P(
    Tweens, MenuCurve,
    ::testing::Values(
        CurveCase{"SettingsCardOut", open_settings,
                  [](MenuClockTest& t) { t.menu().SettingBackButtn(); }, "settings_card",
                  Watch::LocalX, MainMenuHandler::kCardOpenX, MainMenuHandler::kCardClosedX, 2.0f,
                  engine::Ease::InBounce},
        CurveCase{"ShareCardIn", nullptr, open_share, "share_card", Watch::LocalX,
                  MainMenuHandler::kCardClosedX, MainMenuHandler::kCardOpenX, 2.0f,
                  engine::Ease::OutQuad},
        CurveCase{"ShareCardOut", open_share, [](MenuClockTest& t) { t.menu().shareBackButton(); },
                  "share_card", Watch::LocalX, MainMenuHandler::kCardOpenX,
                  MainMenuHandler::kCardClosedX, 1.2f, engine::Ease::OutQuad},
        CurveCase{"SettingsRow", [](MenuClockTest& t) { t.object("settings").set_active(true); },
                  [](MenuClockTest& t) {
                    // Duration and curve here must match the handler's step() helper, which gives
                    // every row 0.25 s with OutBack.
                    t.component<SettingPanelHandler>("settings").OpenSettingPanel();
                  },
                  "settings_sound", Watch::ScaleX, 0.0f, 1.0f, 0.25f, engine::Ease::OutBack},
        CurveCase{
            "ShareLogo", [](MenuClockTest& t) { t.object("share").set_active(true); },
            [](MenuClockTest& t) { t.component<AboutPanelHandler>("share").OpenAboutPanel(); },
            "share_logo", Watch::ScaleX, 0.0f, 1.0f, 0.25f, engine::Ease::OutBounce},
        CurveCase{"InfoCardPop", nullptr, open_info, "info_card", Watch::ScaleX, 0.0f, 1.0f, 0.25f,
                  engine::Ease::OutBounce},
        CurveCase{
            "InfoLogo", [](MenuClockTest& t) { t.object("info").set_active(true); },
            [](MenuClockTest& t) { t.component<InfoPannelHandler>("info").InfoPannelOpening(); },
            "info_logo", Watch::ScaleX, 1.0f, 1.3f, 0.25f, engine::Ease::OutBounce},
        CurveCase{
            "InfoClose", open_info,
            [](MenuClockTest& t) { t.component<InfoPannelHandler>("info").InfoPannelClose(); },
            "info_card", Watch::ScaleX, 1.0f, 0.0f, 0.5f, engine::Ease::InOutBack},
        CurveCase{"LeaderboardCardPop", nullptr,
                  [](MenuClockTest& t) { t.menu().LeaderBoardButtonClick(); }, "lb_card",
                  Watch::ScaleX, 0.0f, 1.0f, 0.5f, engine::Ease::OutBounce},
        CurveCase{"TutorialClose", open_tutorial,
                  [](MenuClockTest& t) {
                    // OutBack overshoots, so a shrink to 0 passes below it: where the curve reads
                    // 1.1, the expected scale is 1 - 1.1 = -0.1.
                    t.component<TutorialPannelHandler>("tutorial").TutorialCloseBtnClick();
                  },
                  "tutorial_card", Watch::ScaleX, 1.0f, 0.0f, 0.35f, engine::Ease::OutBack},
        CurveCase{"ChangeNameClose", open_change_name,
                  [](MenuClockTest& t) {
                    t.component<ChangeNameHandler>("change_name").CloseNamePannel();
                  },
                  "change_name_card", Watch::ScaleX, 1.0f, 0.0f, 0.25f, engine::Ease::InOutBack},
        CurveCase{
            "StoreClose", open_store,
            [](MenuClockTest& t) { t.component<InAppPurchaseHandler>("store").CloseInAppPannel(); },
            "store_card", Watch::ScaleX, 1.0f, 0.0f, 0.35f, engine::Ease::OutBack},
        CurveCase{"ExitShow", nullptr, show_exit, "exit_card", Watch::ScaleX, 0.0f, 1.0f, 0.5f,
                  engine::Ease::OutBounce},
        CurveCase{
            "ExitHide", show_exit,
            [](MenuClockTest& t) { t.component<EixtManager>("exit_manager").hideExitPanel(); },
            "exit_card", Watch::ScaleX, 1.0f, 0.0f, 0.5f, engine::Ease::InBounce}),
    [](const auto& info) { return std::string(info.param.name); });

// The closing halves of the two sliding panels: the rows go on real time, then the menu's slide
// waits for the game clock.
TEST_F(MenuClockTest, SettingsRowsCloseWhilePausedButTheCardWaitsForTheClock) {
  menu().SettingsButtonClick();
  // 2.07 s in all, of which 0.75 s is the three rows at 0.25 s each; the rest lets the card arrive
  // before them.
  run(0.02 + 1.2 + 0.75 + 0.1);
  // The back button is last to scale in, so full size here means the whole opening is over.
  ASSERT_FLOAT_EQ(object("settings_back").transform().local_scale().x, 1.0f);
  world().set_time_scale(0.0f);
  // Started with the clock stopped. It shrinks the back button, then music, then sound, and only
  // then calls the menu's SettingBackButtn.
  component<SettingPanelHandler>("settings").CloseSettingPanel();
  run(0.75 + 0.1);
  // Sound is last out, so zero proves the whole reverse chain ran during the pause.
  EXPECT_FLOAT_EQ(object("settings_sound").transform().local_scale().x, 0.0f);
  // More than the 2 s the card's slide takes, so a slide on real time would have moved the card by
  // now.
  run(2.5);
  EXPECT_FLOAT_EQ(object("settings_card").transform().local_position().x,
                  MainMenuHandler::kCardOpenX);
  EXPECT_TRUE(object("settings").active_self());
  world().set_time_scale(1.0f);
  // With the clock running again the held slide plays out in its 2 s, and the panel is switched
  // off only after it.
  run(2.0 + 0.02 + 0.1);
  EXPECT_FALSE(object("settings").active_self());
}

}  // namespace
}  // namespace game
