// The shipped menu scenes as a player's screen: at 1920x1080 every control that shows is on
// screen, not under the house banners, and reached by a press at its centre; the slide-in
// cards rest off-screen to the left; the level buttons pass their own numbers.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <variant>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/menu/about_panel_handler.h"
#include "game/menu/eixt_manager.h"
#include "game/menu/level_selection_handler.h"
#include "game/menu/menu_test_support.h"
#include "game/menu/setting_panel_handler.h"

namespace game {
namespace {

using menu_test::MenuFixture;

// Where the house ads put their banners, in screen pixels.
const engine::Rect kSmallBanner{1920 - 320, 0, 320, 50};
const engine::Rect kBigBanner{1920 - 300, 1080 - 250, 300, 250};

bool overlaps(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class MenuScenesTest : public MenuFixture {
 protected:
  // Every button and slider that shows now under `root` (all of them: null), checked as a
  // player would meet it.
  void expect_controls_reachable(const std::string& state,
                                 const engine::GameObject* root = nullptr) {
    int checked = 0;
    world().for_each_object([&](engine::GameObject& go) {
      auto* control = go.get_component<engine::Selectable>();
      if (root && !is_under(go, *root)) return;
      if (!control || go.transform().lossy_scale().x < 0.5f) return;
      auto* rect = go.get_component<engine::RectTransform>();
      ASSERT_NE(rect, nullptr) << go.path();
      engine::Rect r = rect->screen_rect();
      SCOPED_TRACE(state + ": " + go.path());
      EXPECT_GE(r.x, 0.0f);
      EXPECT_GE(r.y, 0.0f);
      EXPECT_LE(r.x + r.width, 1920.0f);
      EXPECT_LE(r.y + r.height, 1080.0f);
      EXPECT_FALSE(overlaps(r, kSmallBanner));
      EXPECT_FALSE(overlaps(r, kBigBanner));
      engine::UiHit hit = world().system<engine::UiSystem>().raycast(r.center());
      EXPECT_EQ(hit.target, static_cast<engine::PointerTarget*>(control))
          << "covered by " << (hit.graphic ? hit.graphic->game_object().path() : "nothing");
      ++checked;
    });
    EXPECT_GT(checked, 0) << state;
  }
  // While a panel is open, nothing of the menu behind it takes presses.
  void expect_covered_outside(const std::string& state, const engine::GameObject& root) {
    world().for_each_object([&](engine::GameObject& go) {
      auto* control = go.get_component<engine::Selectable>();
      if (!control || is_under(go, root)) return;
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
  engine::Rect screen_rect(const char* id) {
    return component<engine::RectTransform>(id).screen_rect();
  }
};

TEST_F(MenuScenesTest, MainMenuControlsAreReachableAtRest) {
  enter("MainMenu");
  run(5.0);  // the cross-promotion block has appeared
  expect_controls_reachable("main menu");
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
  GetParam().open(component<MainMenuHandler>("menu"));
  run(GetParam().seconds);
  expect_controls_reachable(GetParam().name, &object(GetParam().panel));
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
  expect_controls_reachable("level selection");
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
