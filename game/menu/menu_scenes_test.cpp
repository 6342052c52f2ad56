// The shipped menu scenes as a player's screen, with the house ads drawn on their real
// overlay: every control that shows is on screen, clear of both banners and reached by a press
// at its centre, at rest and with each panel open, on screens of several shapes; every panel
// closes through its own close button; the slide-in cards rest off-screen to the left; the
// level buttons pass their own numbers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/menu/about_panel_handler.h"
#include "game/menu/eixt_manager.h"
#include "game/menu/level_selection_handler.h"
#include "game/menu/menu_test_support.h"
#include "game/menu/setting_panel_handler.h"
#include "sdk/ads/ui_presenter.h"

namespace game {
namespace {

using menu_test::MenuFixture;

bool overlaps(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class MenuScenesTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // The ads as the game draws them, so that the banners cover what they really cover.
    sdk::ads::house_ads(world()).set_presenter(std::make_unique<sdk::ads::UiPresenter>(world()));
    ads_ = nullptr;
  }

  // The banners on screen now, in screen pixels.
  std::vector<engine::Rect> banners() {
    std::vector<engine::Rect> out;
    if (engine::GameObject* layer = world().find("HouseAdsOverlay/Banners"))
      for (int i = 0; i < layer->transform().child_count(); ++i) {
        engine::GameObject& b = layer->transform().child(i).game_object();
        if (b.active_in_hierarchy() && !b.is_destroy_pending())
          out.push_back(b.get_component<engine::RectTransform>()->screen_rect());
      }
    return out;
  }

  // Every control (button, slider, field, scroll list) that shows now under `root` (all of
  // them: null), checked as a player would meet it. `expected_banners` is how many banners
  // must be up for the check to mean anything.
  void expect_controls_reachable(const std::string& state, std::size_t expected_banners,
                                 const engine::GameObject* root = nullptr) {
    const std::vector<engine::Rect> ads = banners();
    ASSERT_EQ(ads.size(), expected_banners) << state;
    const engine::Screen screen = world().screen();
    int checked = 0;
    world().for_each_object([&](engine::GameObject& go) {
      if (!engine::has_control(go) || !go.active_in_hierarchy()) return;
      if (root && !is_under(go, *root)) return;
      if (is_under_overlay(go) || go.transform().lossy_scale().x < 0.5f) return;
      auto* rect = go.get_component<engine::RectTransform>();
      ASSERT_NE(rect, nullptr) << go.path();
      engine::Rect r = rect->screen_rect();
      SCOPED_TRACE(state + " at " + std::to_string(screen.width) + "x" +
                   std::to_string(screen.height) + ": " + go.path());
      EXPECT_GE(r.x, 0.0f);
      EXPECT_GE(r.y, 0.0f);
      EXPECT_LE(r.x + r.width, static_cast<float>(screen.width));
      EXPECT_LE(r.y + r.height, static_cast<float>(screen.height));
      for (const engine::Rect& ad : ads) EXPECT_FALSE(overlaps(r, ad)) << "under a banner";
      engine::Vec2 point;
      std::string why;
      EXPECT_TRUE(engine::click_point(world(), go, point, why)) << why;
      ++checked;
    });
    EXPECT_GT(checked, 0) << state;
  }
  // While a panel is open, nothing of the menu behind it takes presses.
  void expect_covered_outside(const std::string& state, const engine::GameObject& root) {
    world().for_each_object([&](engine::GameObject& go) {
      auto* control = go.get_component<engine::Selectable>();
      if (!control || is_under(go, root) || is_under_overlay(go)) return;
      auto* rect = go.get_component<engine::RectTransform>();
      if (!rect) return;
      engine::UiHit hit = world().system<engine::UiSystem>().raycast(rect->screen_rect().center());
      EXPECT_NE(hit.target, static_cast<engine::PointerTarget*>(control))
          << state << ": " << go.path() << " can be pressed through the panel";
    });
  }
  static bool is_under(const engine::GameObject& go, const engine::GameObject& root) {
    for (const engine::GameObject* at = &go; at; at = at->parent())
      if (at == &root) return true;
    return false;
  }
  static bool is_under_overlay(const engine::GameObject& go) {
    const engine::GameObject* at = &go;
    while (at->parent()) at = at->parent();
    return at->name() == "HouseAdsOverlay";
  }
  engine::Rect screen_rect(const char* id) {
    return component<engine::RectTransform>(id).screen_rect();
  }
};

TEST_F(MenuScenesTest, MainMenuControlsAreReachableAtRest) {
  enter("MainMenu");
  settle();  // logged in: the leaderboard has arrived and its button can be pressed
  run(5.0);  // the cross-promotion block has appeared, the banners have loaded
  expect_controls_reachable("main menu", 2);
}
struct OpenCase {
  const char* name;
  std::function<void(MainMenuHandler&)> open;
  double seconds;
  const char* panel;  // the panel's root: what lies under it is covered
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenPanel : public MenuScenesTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenPanel, ItsControlsAreReachableOnceOpen) {
  enter("MainMenu");
  settle();  // the leaderboard has arrived, with its rows
  run(1.0);  // and the banners have loaded
  GetParam().open(component<MainMenuHandler>("menu"));
  run(GetParam().seconds);
  expect_controls_reachable(GetParam().name, 2, &object(GetParam().panel));
  expect_covered_outside(GetParam().name, object(GetParam().panel));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, OpenPanel,
    ::testing::Values(
        OpenCase{"Settings", [](MainMenuHandler& m) { m.SettingsButtonClick(); }, 2.2, "settings"},
        OpenCase{"Share", [](MainMenuHandler& m) { m.ShareButtonClick(); }, 2.7, "share"},
        OpenCase{"Info", [](MainMenuHandler& m) { m.InfoButtonClick(); }, 1.3, "info"},
        OpenCase{"Tutorial", [](MainMenuHandler& m) { m.TutorialButtonClick(); }, 0.4, "tutorial"},
        OpenCase{"ChangeName", [](MainMenuHandler& m) { m.ChangeNameButtonClick(); }, 0.4,
                 "change_name"},
        OpenCase{"Leaderboard", [](MainMenuHandler& m) { m.LeaderBoardButtonClick(); }, 0.6,
                 "leaderboard"},
        OpenCase{"Store", [](MainMenuHandler& m) { m.StoreButtonClick(); }, 0.6, "store"},
        OpenCase{"Exit",
                 [](MainMenuHandler& m) {
                   m.game_object().world().find_object_of_type<EixtManager>()->showExitPanel();
                 },
                 0.6, "exit_bg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuScenesTest, SlidingCardsRestOffScreenLeftAndOpenOnScreen) {
  enter("MainMenu");
  auto& menu = component<MainMenuHandler>("menu");
  for (const char* card : {"settings_card", "share_card"}) {
    object(card).transform().set_local_position({MainMenuHandler::kCardClosedX, 0, 0});
  }
  object("settings").set_active(true);
  object("settings").transform().set_local_scale(engine::Vec3::one());
  object("share").set_active(true);
  for (const char* card : {"settings_card", "share_card"}) {
    engine::Rect closed = screen_rect(card);
    EXPECT_LE(closed.x + closed.width, 0.0f) << card;
  }
  object("settings").set_active(false);
  object("share").set_active(false);

  menu.SettingsButtonClick();
  menu.ShareButtonClick();
  run(2.1);
  for (const char* card : {"settings_card", "share_card"}) {
    engine::Rect open = screen_rect(card);
    EXPECT_GE(open.x, 0.0f) << card;
    EXPECT_LE(open.x + open.width, 1920.0f) << card;
    EXPECT_GE(open.y, 0.0f) << card;
    EXPECT_LE(open.y + open.height, 1080.0f) << card;
  }
}

TEST_F(MenuScenesTest, LevelSelectionButtonsAreReachableAndPassTheirOwnNumbers) {
  world().assets().find<GameData>("asset:GameData")->LevelCompleted = 6;
  enter("LevelSelection");
  run(1.0);
  expect_controls_reachable("level selection", 0);  // no menu before it put up a banner
  auto& handler = component<LevelSelectionHandler>("level_selection");
  ASSERT_EQ(handler.LevelObjs.size(), 7u);
  for (std::size_t i = 0; i < handler.LevelObjs.size(); ++i) {
    const auto& bindings = handler.LevelObjs[i]->get_component<engine::Button>()->onClick.bindings;
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].method, "LevelButtonPressed");
    EXPECT_EQ(std::get<int>(bindings[0].arg), static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_EQ(handler.LockObjs[i - 1]->parent(), handler.LevelObjs[i].get());
    }
  }
}

// A panel as a player meets it: how it opens, how long that takes, and the button that closes
// it again.
struct PanelCase {
  const char* name;
  const char* open_button;
  double open_seconds;
  const char* panel;
  const char* close_button;
  double close_seconds;
};

const PanelCase kPanels[] = {
    {"Settings", "SettingsButton", 2.2, "settings", "SettingsBackButton", 3.0},
    {"Info", "InfoButton", 1.3, "info", "InfoBackButton", 1.0},
    {"Tutorial", "TutorialButton", 0.4, "tutorial", "TutorialCloseButton", 0.6},
    {"ChangeName", "ChangeNameButton", 0.4, "change_name", "NameCancelButton", 0.5},
    {"Leaderboard", "LeaderboardButton", 0.6, "leaderboard", "LeaderboardCloseButton", 0.6},
    {"Store", "StoreButton", 0.6, "store", "StoreCloseButton", 0.6},
    // Last: closing the share panel takes the small banner away.
    {"Share", "ShareButton", 2.7, "share", "ShareBackButton", 2.0},
};

class MenuOnScreen : public MenuScenesTest, public ::testing::WithParamInterface<engine::Screen> {
 protected:
  void SetUp() override {
    MenuScenesTest::SetUp();
    world().screen() = GetParam();
  }
  // Presses the first active object of that name as a player would, then runs on.
  void press(const char* name, double seconds) {
    engine::GameObject* target = nullptr;
    world().for_each_object([&](engine::GameObject& go) {
      if (!target && go.name() == name && engine::has_control(go)) target = &go;
    });
    ASSERT_TRUE(target) << name;
    std::string why;
    ASSERT_TRUE(engine::click_object(world(), *target, why)) << name << ": " << why;
    run(seconds);
  }
};

TEST_P(MenuOnScreen, EveryPanelOpensClearOfTheBannersAndClosesByItsOwnButton) {
  enter("MainMenu");
  settle();  // logged in: the leaderboard has arrived and its button can be pressed
  run(5.0);
  expect_controls_reachable("main menu", 2);
  // The exit card, on the back key.
  world().find_object_of_type<EixtManager>()->showExitPanel();
  run(0.6);
  expect_controls_reachable("Exit", 2, &object("exit_bg"));
  press("ExitNoButton", 0.6);
  EXPECT_FALSE(object("exit_bg").active_in_hierarchy());

  std::size_t up = 2;
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    press(c.open_button, c.open_seconds);
    ASSERT_TRUE(object(c.panel).active_in_hierarchy());
    expect_controls_reachable(c.name, up, &object(c.panel));
    expect_covered_outside(c.name, object(c.panel));
    press(c.close_button, c.close_seconds);
    EXPECT_FALSE(object(c.panel).active_in_hierarchy());
    if (std::string(c.name) == "Share") up = 1;
  }
  // With every panel closed again the menu is as it was, less the small banner.
  expect_controls_reachable("main menu after the panels", up);

  // Level selection keeps the small banner of the menu.
  MonetizationManager::instance->showBannerAd();
  run(1.0);
  world().assets().find<GameData>("asset:GameData")->LevelCompleted = 6;
  press("PlayButton", 0.5);
  if (world().find("HouseAdsOverlay/Fullscreen/Interstitial")) press("Close", 1.0);
  expect_controls_reachable("level selection", 1);
}

std::string screen_name(const ::testing::TestParamInfo<engine::Screen>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuOnScreen,
                         ::testing::Values(engine::Screen{1280, 720}, engine::Screen{1440, 1080},
                                           engine::Screen{2340, 1080}, engine::Screen{2560, 1600}),
                         screen_name);

TEST_F(MenuScenesTest, ALockedLevelShowsItsLockAndNothingOfItsNumber) {
  enter("LevelSelection");
  auto& handler = component<LevelSelectionHandler>("level_selection");
  ASSERT_FALSE(handler.LockObjs.empty());
  for (const auto& lock : handler.LockObjs) {
    SCOPED_TRACE(lock->path());
    ASSERT_TRUE(lock->active_in_hierarchy());
    const auto* image = lock->get_component<engine::Image>();
    ASSERT_TRUE(image && image->sprite);
    // Opaque all through, so the number under it does not show.
    EXPECT_FLOAT_EQ(image->color().a * image->sprite->color.a, 1.0f);
    EXPECT_FALSE(image->sprite->glyph.empty());
    const engine::GameObject& button = *lock->parent();
    const engine::Rect cover = lock->get_component<engine::RectTransform>()->screen_rect();
    const int lock_index = lock->transform().sibling_index();
    for (int i = 0; i < button.transform().child_count(); ++i) {
      const engine::GameObject& child = button.transform().child(i).game_object();
      if (!child.get_component<engine::Text>()) continue;
      const engine::Rect r = child.get_component<engine::RectTransform>()->screen_rect();
      EXPECT_LT(i, lock_index) << child.path() << " is drawn over the lock";
      EXPECT_TRUE(r.x >= cover.x && r.y >= cover.y && r.x + r.width <= cover.x + cover.width &&
                  r.y + r.height <= cover.y + cover.height)
          << child.path() << " reaches past the lock";
    }
  }
}

TEST_F(MenuScenesTest, TextsAreLargeEnoughToReadAndOpaque) {
  for (const char* scene : {"MainMenu", "LevelSelection"}) {
    enter(scene);
    world().for_each_object(
        [&](engine::GameObject& go) {
          if (auto* t = go.get_component<engine::Text>()) {
            EXPECT_GE(t->font_size, 20) << go.path();
            EXPECT_FLOAT_EQ(t->color().a, 1.0f) << go.path();
          }
        },
        true);
  }
}

}  // namespace
}  // namespace game
