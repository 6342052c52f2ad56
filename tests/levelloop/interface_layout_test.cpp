// Where the gameplay interface puts its buttons: in every state of a level (the objective card,
// play with every HUD control shown, pause, the result panels, the continue offer) each button
// that can be pressed lies on screen and clear of the ad banners, the big one top right and the
// small one bottom right, as the ad overlay really draws them, on several screen shapes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/register_types.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/gameplay_ui/gameplay_test_support.h"
#include "game/gameplay_ui/ui_manager.h"
#include "sdk/ads/ui_presenter.h"
#include "tests/support/build_loader.h"
#include "tests/support/test_world.h"

namespace {

bool overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct ScreenShape {
  int width, height;
};

class InterfaceLayout : public ::testing::TestWithParam<ScreenShape> {
 protected:
  void SetUp() override {
    static bool registered = [] {
      register_all_types(engine::types());
      return true;
    }();
    (void)registered;
    game::gameplay_test::forget_gameplay_statics();
    world.screen() = {GetParam().width, GetParam().height};
    ASSERT_TRUE(creak_test::load_build(world, CREAK_FIXTURE_BUILD).load_scene_now("GamePlay"));
    auto& manager = world.create_object("GameManager").add_component<game::GameManager>();
    manager.GData = static_cast<game::GameData*>(world.assets().find("asset:GameData"));
    manager.SelectedLevel = 4;
    presenter = std::make_unique<sdk::ads::UiPresenter>(world);
    sdk::ads::Creative creative{"c", sdk::ads::AdFormat::Banner, "Ad", "", "", ""};
    presenter->show_banner(1, {sdk::ads::ScreenAnchor::TopRight, 300, 250}, creative, {});
    presenter->show_banner(2, {sdk::ads::ScreenAnchor::BottomRight, 320, 50}, creative, {});
    world.frame();
    for (int id : {1, 2})
      banners.push_back(
          presenter->banner(id)->get_component<engine::RectTransform>()->screen_rect());
  }
  void TearDown() override { game::Singleton<game::SoundManager>::reset_for_tests(); }

  // Every button a player could press now: active, on an enabled canvas, not shrunk to nothing.
  void expect_buttons_clear(const std::string& state, std::size_t at_least) {
    SCOPED_TRACE(state);
    std::size_t seen = 0;
    std::string names;
    for (engine::Button* button : world.find_objects_of_type<engine::Button>()) {
      engine::GameObject& go = button->game_object();
      const engine::Canvas* canvas = engine::root_canvas_of(go);
      if (!canvas || &canvas->game_object() == presenter->overlay()) continue;  // the ads' own
      if (!canvas->enabled() || !go.active_in_hierarchy()) continue;
      auto* rect = go.get_component<engine::RectTransform>();
      ASSERT_TRUE(rect) << go.path();
      const engine::Rect r = rect->screen_rect();
      if (r.width < 1 || r.height < 1) continue;
      ++seen;
      names += go.path() + " ";
      EXPECT_GE(r.x, 0) << go.path();
      EXPECT_GE(r.y, 0) << go.path();
      EXPECT_LE(r.x + r.width, GetParam().width) << go.path();
      EXPECT_LE(r.y + r.height, GetParam().height) << go.path();
      for (const engine::Rect& banner : banners) EXPECT_FALSE(overlap(r, banner)) << go.path();
    }
    EXPECT_GE(seen, at_least) << names;
  }
  void run(double seconds) { world.run_for(seconds); }
  game::UIManager& ui() { return *game::UIManager::Instance; }
  engine::GameObject& object(const char* id) { return creak_test::object_by_id(world, id); }

  creak_test::TestWorld test_world{0.05};
  engine::World& world = test_world.world();
  std::unique_ptr<sdk::ads::UiPresenter> presenter;
  std::vector<engine::Rect> banners;
};

TEST_P(InterfaceLayout, EveryButtonInEveryStateIsOnScreenAndClearOfTheBanners) {
  run(0.5);
  expect_buttons_clear("objective card", 1);

  ui().ObjectPannelOKBtnClick();
  run(0.5);
  expect_buttons_clear("cut-scene", 1);  // skip
  game::GamePlayHandler::SharedInstance->SkipCutScene();
  for (const char* id : {"ui_door_button", "ui_grab_button", "ui_interact_button"}) {
    // The probe shows one at a time, and hides it again on its next frame when nothing is in
    // its sight.
    object(id).set_active(true);
    expect_buttons_clear(std::string("play with ") + id, 4);  // pause, fire, reload, this one
    object(id).set_active(false);
  }

  ui().OnGamePausePannelShow();
  run(1.5);
  expect_buttons_clear("paused", 3);
  ui().OnGameResume();
  run(1);

  ui().OnTimesUp.invoke();
  run(3);
  expect_buttons_clear("continue offer", 2);
  world.set_time_scale(1);
  object("ui_offer").set_active(false);

  ui().OnLevelCompletePannelShow();
  run(3);
  expect_buttons_clear("level complete", 3);
  object("ui_complete").set_active(false);
  ui().OnLevelFailedPannelShow();
  run(3);
  expect_buttons_clear("level failed", 2);
}

INSTANTIATE_TEST_SUITE_P(Screens, InterfaceLayout,
                         ::testing::Values(ScreenShape{1920, 1080}, ScreenShape{2400, 1080},
                                           ScreenShape{1280, 720}, ScreenShape{1600, 1200}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
