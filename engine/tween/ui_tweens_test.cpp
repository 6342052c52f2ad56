/*
 * Checks widget tweens by stepping a World frame by frame and reading the widgets' values back; no
 * canvas is made. The fixture owns the world, and its image helper makes the widgets that the fill
 * and colour tests tween. Expected frame counts rest on a step of 1/60 s, so a 0.5 s tween ends on
 * its 30th frame.
 */
#include "engine/tween/ui_tweens.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

namespace {

class UiTweenTest : public ::testing::Test {
 protected:
  Image& image(const std::string& name) {
    GameObject& go = world.create_object(name);
    go.add_component<RectTransform>();
    Image& i = go.add_component<Image>();
    i.image_type = ImageType::Filled;
    // A new Image starts at 1, which would leave a fill towards 1 nothing to change.
    i.set_fill_amount(0);
    return i;
  }
  int frame() const { return static_cast<int>(world.time().frame_count); }

  World world;
};

struct FillChainCase {
  const char* name;
  float time_scale;
  int ends_at;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FillChainCase& c, std::ostream* os) { *os << c.name; }

class UiFillChain : public UiTweenTest, public ::testing::WithParamInterface<FillChainCase> {};

// Three buttons filled one after the other on scaled time: 0.2 + 0.25 + 0.3 s of game time.
TEST_P(UiFillChain, FillsOneAfterAnotherOnScaledTime) {
  world.set_time_scale(GetParam().time_scale);
  Image& main_menu = image("MainMenuBtn");
  Image& restart = image("RestartBtn");
  Image& next = image("NextLevelBtn");
  std::vector<int> filled;
  bool done = false;
  // Each fill starts in the completion of the one before. The expected 45 is 12 + 15 + 18 frames,
  // so no frame may be lost between two fills; at half speed it is 24 + 30 + 36 = 90.
  tween::fill(main_menu, 1.0f, 0.2f).on_complete([&] {
    filled.push_back(frame());
    tween::fill(restart, 1.0f, 0.25f).on_complete([&] {
      filled.push_back(frame());
      tween::fill(next, 1.0f, 0.3f).on_complete([&] {
        filled.push_back(frame());
        done = true;
      });
    });
  });
  // The cap, well above the 90 frames of the slower case, turns a stalled chain into a failed
  // check instead of an endless loop.
  for (int i = 0; i < 300 && !done; ++i) world.frame();
  ASSERT_EQ(filled.size(), 3u);
  EXPECT_EQ(filled.back(), GetParam().ends_at);
  EXPECT_EQ(main_menu.fill_amount(), 1.0f);
  EXPECT_EQ(restart.fill_amount(), 1.0f);
  EXPECT_EQ(next.fill_amount(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(UiTween, UiFillChain,
                         ::testing::Values(FillChainCase{"NormalSpeed", 1.0f, 45},
                                           FillChainCase{"HalfSpeedTakesTwiceAsLong", 0.5f, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTweenTest, FadeChangesTheAlphaAloneAndColourTheWholeColour) {
  Image& faded = image("FadeImage");
  faded.set_color({0.2f, 0.4f, 0.6f, 0.0f});
  Image& tinted = image("Tinted");
  // Linear easing makes frame 60 of 120 the plain midpoint: the faded alpha goes 0 to 1, while the
  // tinted image starts white, so its green goes 1 to 0 and its alpha 1 to 0.5, which is 0.75
  // halfway.
  tween::fade(faded, 1.0f, 2.0f).ease(Ease::Linear);
  tween::color(tinted, {1, 0, 0, 0.5f}, 2.0f).ease(Ease::Linear);
  world.run_frames(60);
  EXPECT_NEAR(faded.alpha(), 0.5f, 1e-4f);
  EXPECT_NEAR(tinted.color().g, 0.5f, 1e-4f);
  EXPECT_NEAR(tinted.color().a, 0.75f, 1e-4f);
  world.run_frames(60);
  EXPECT_EQ(faded.color(), (Color{0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(tinted.color(), (Color{1, 0, 0, 0.5f}));
}

TEST_F(UiTweenTest, ACanvasGroupFadesOnUnscaledTimeWhilePaused) {
  world.set_time_scale(0);
  GameObject& panel = world.create_object("Panel");
  panel.add_component<RectTransform>();
  CanvasGroup& group = panel.add_component<CanvasGroup>();
  tween::fade(group, 0.0f, 0.5f).ignore_time_scale();
  world.run_frames(30);
  EXPECT_EQ(group.alpha(), 0.0f);
}

TEST_F(UiTweenTest, ALocalXTweenSlidesAPanelsCard) {
  GameObject& panel = world.create_object("LevelCompletePannel");
  panel.add_component<RectTransform>();
  GameObject& card = world.create_object("Card", &panel.transform());
  auto& rect = card.add_component<RectTransform>();
  rect.set_anchored_position({900, 40});
  bool slid = false;
  tween::local_move_x(card.transform(), -450.0f, 1.5f).on_complete([&] { slid = true; });
  // 1.5 s is 90 frames, so the slide must still be running after 89 and end on the next.
  world.run_frames(89);
  EXPECT_FALSE(slid);
  world.frame();
  EXPECT_TRUE(slid);
  EXPECT_EQ(rect.anchored_position().x, -450.0f);
  EXPECT_EQ(rect.anchored_position().y, 40.0f);
}

TEST_F(UiTweenTest, AFillDiesWithItsImage) {
  Image& button = image("MainMenuBtn");
  int completions = 0;
  tween::fill(button, 1.0f, 0.5f).on_complete([&] { ++completions; });
  world.run_frames(10);
  world.destroy(button);
  // The fill had 20 frames left; 60 more would have completed it had it outlived the image.
  world.run_frames(60);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(TweenSystem::of(world).running(), 0);
}

}  // namespace
