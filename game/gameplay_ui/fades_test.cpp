// The two screen effects against the clock: the fade's cross-fades follow the time scale while
// its hold and switch-off count real time; the eye effect runs on real time throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay_ui/eye_opener.h"
#include "game/gameplay_ui/fade_in.h"
#include "game/gameplay_ui/register_types.h"

namespace game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class FadesTest : public ::testing::Test {
 protected:
  void SetUp() override { gameplay_ui::register_types(engine::types()); }

  // Runs frames until `seconds` of real time have passed.
  void run_until(double seconds) {
    while (world.time().unscaled_time < seconds - 1e-9) world.frame();
  }

  FadeIn& fade_on_image() {
    engine::GameObject& canvas = world.create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    engine::GameObject& go = world.create_object("Fade", &canvas.transform());
    go.add_component<engine::RectTransform>();
    image = &go.add_component<engine::Image>();
    image->set_color({0.1f, 0.0f, 0.0f, 0.4f});
    auto& fade = go.add_component<FadeIn>();
    fade.FadeImage = image;
    return fade;
  }

  engine::World world;
  engine::Image* image = nullptr;
};

TEST_F(FadesTest, StartFadingThreeHoldsFadesOutAndHides) {
  engine::log::Capture log;
  FadeIn& fade = fade_on_image();
  fade.StartFading(3.0f);
  EXPECT_TRUE(log.contains("Fade Image Start"));
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 0.0f);

  // An even rate: half-way in time is half-way in alpha.
  run_until(1.0);
  EXPECT_NEAR(image->crossfade_alpha(), 0.5f, 0.02f);
  run_until(2.0 - 2 * kFrame);
  EXPECT_GT(image->crossfade_alpha(), 0.5f);
  EXPECT_LT(image->crossfade_alpha(), 1.0f);
  run_until(2.0 + kFrame);
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 1.0f);
  run_until(3.0 - kFrame);
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 1.0f);
  run_until(3.0 + 2 * kFrame);
  EXPECT_LT(image->crossfade_alpha(), 1.0f);
  run_until(5.0 - 2 * kFrame);
  EXPECT_GT(image->crossfade_alpha(), 0.0f);
  run_until(5.0 + kFrame);
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 0.0f);
  run_until(5.5 - 2 * kFrame);
  EXPECT_TRUE(image->game_object().active_self());
  run_until(5.5 + kFrame);
  EXPECT_FALSE(image->game_object().active_self());

  // Only the cross-fade multiplier moved; the image keeps its colour and its own alpha.
  EXPECT_EQ(image->color(), (engine::Color{0.1f, 0.0f, 0.0f, 0.4f}));
}

TEST_F(FadesTest, StartFadingZeroSnapsOpaqueNextFrameAndHidesHalfASecondAfterTheFadeOut) {
  FadeIn& fade = fade_on_image();
  fade.StartFading(0.0f);
  world.frame();
  // The fade-out has replaced the fade-in before it moved: opaque, and going down from there.
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 1.0f);
  world.frame();
  EXPECT_LT(image->crossfade_alpha(), 1.0f);
  EXPECT_GT(image->crossfade_alpha(), 0.95f);
  run_until(2.0 + 2 * kFrame);
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 0.0f);
  EXPECT_TRUE(image->game_object().active_self());
  run_until(2.5 - kFrame);
  EXPECT_TRUE(image->game_object().active_self());
  run_until(2.5 + 2 * kFrame);
  EXPECT_FALSE(image->game_object().active_self());
}

TEST_F(FadesTest, ANewFadeReplacesTheEarlierOnesHoldAndHideToo) {
  FadeIn& fade = fade_on_image();
  fade.StartFading(1.0f);  // would fade out at 1 s and hide at 3.5 s
  run_until(0.5);
  fade.StartFading(4.0f);  // fades out at 4.5 s, hides at 7 s
  run_until(4.5 - kFrame);
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 1.0f);
  EXPECT_TRUE(image->game_object().active_self());
  run_until(7.0 - 2 * kFrame);
  EXPECT_TRUE(image->game_object().active_self());
  run_until(7.0 + kFrame);
  EXPECT_FALSE(image->game_object().active_self());
}

TEST_F(FadesTest, WhilePausedTheImageStandsStillButIsHiddenOnTime) {
  FadeIn& fade = fade_on_image();
  world.set_time_scale(0.0f);
  fade.StartFading(1.0f);
  run_until(0.9);
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 0.0f);
  run_until(1.0 + 2 * kFrame);
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 1.0f);  // snapped by the fade-out, which cannot move
  run_until(3.5 - kFrame);
  EXPECT_TRUE(image->game_object().active_self());
  run_until(3.5 + 2 * kFrame);
  EXPECT_FALSE(image->game_object().active_self());
  EXPECT_FLOAT_EQ(image->crossfade_alpha(), 1.0f);
}

struct EyeCase {
  const char* name;
  float time_scale;
};
void PrintTo(const EyeCase& c, std::ostream* os) { *os << c.name; }

class EyeOpenerTest : public FadesTest, public ::testing::WithParamInterface<EyeCase> {};

TEST_P(EyeOpenerTest, PulsesOpensWideAndSwitchesOffAfterTenSecondsOfRealTime) {
  world.set_time_scale(GetParam().time_scale);
  engine::GameObject& eye = world.create_object("Eye");
  eye.transform().set_local_scale(engine::Vec3::one() * 0.4f);
  eye.add_component<eyeOpener>();
  world.frame();  // start() runs here; the first tween moves from the next frame on
  const double begun = world.time().unscaled_time;

  // When each step's end value shows: a chain goes on from there in the same frame's time.
  double peak = -1, trough = -1, off = -1;
  float quarter = -1;  // the scale half a second into the first step
  float largest = 0;
  for (int i = 0; i < 1000 && off < 0; ++i) {
    world.frame();
    const double at = world.time().unscaled_time - begun;
    const float s = eye.transform().local_scale().x;
    if (quarter < 0 && at >= 0.5 - 1e-9) quarter = s;
    if (s == 2.5f && peak < 0) peak = at;
    if (s == 1.0f && peak >= 0 && trough < 0) trough = at;
    if (!eye.active_self()) off = at;
    largest = std::max(largest, s);
  }
  EXPECT_NEAR(peak, 2.0, kFrame / 2);
  EXPECT_NEAR(trough, 4.0, kFrame / 2);
  EXPECT_NEAR(off, 10.0, kFrame / 2);
  // The tweens' default curve: a quarter of the way in time is 0.4375 of the way in scale.
  EXPECT_NEAR(quarter, 0.4f + (2.5f - 0.4f) * 0.4375f, 0.03f);
  EXPECT_EQ(eye.transform().local_scale(), engine::Vec3::one() * 15.0f);
  EXPECT_FLOAT_EQ(largest, 15.0f);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, EyeOpenerTest,
                         ::testing::Values(EyeCase{"Playing", 1.0f}, EyeCase{"SlowMotion", 0.5f},
                                           EyeCase{"Paused", 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
