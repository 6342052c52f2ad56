// The torch and the picture react to the clown: the torch flickers the worse the nearer a
// chasing clown comes, and the vignette and grain rise through a chase and fall after it.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/core/singleton.h"
#include "game/core/sound_manager.h"
#include "game/enemy/chase_tension.h"
#include "game/enemy/enemy_script.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/torch.h"
#include "game/gameplay_ui/ui_manager.h"

namespace game {
namespace {

class ClownNearTest : public enemy_test::ChaseWorld {
 protected:
  // A torch of brightness 2 on an object of its own.
  Torch& make_torch() {
    engine::GameObject& go = world().create_object("Torch");
    engine::Light& l = go.add_component<engine::Light>();
    l.set_light_type(engine::LightType::Spot);
    l.set_intensity(2);
    return go.add_component<Torch>();
  }

  struct Reading {
    float lowest = 1e9f, highest = 0, mean = 0, flicker = 0;
    EnemyStates state = EnemyStates::Idle;
  };
  // Two seconds with the player `distance` from the clown, which is held where it stands; the
  // torch's brightness as a share of its steady one.
  Reading hold_at(Torch& torch, float distance) {
    const engine::Vec3 clown_at = at("clown");
    Reading r;
    const int n = 120;
    for (int i = 0; i < n; ++i) {
      put("clown", clown_at);
      put("player", clown_at + engine::Vec3{distance, 0, 0});
      torch.transform().set_position(clown_at + engine::Vec3{distance, 0, 0});
      frame();
      const float k = torch.get_component<engine::Light>()->intensity() / 2;
      r.lowest = std::min(r.lowest, k);
      r.highest = std::max(r.highest, k);
      r.mean += k / n;
      r.flicker = torch.flicker;
    }
    r.state = clown().currentState;
    return r;
  }
};

TEST_F(ClownNearTest, TheTorchFlickersTheWorseTheNearerTheChasingClownComes) {
  Torch& torch = make_torch();
  frame();
  EXPECT_FLOAT_EQ(torch.intensity, 2);  // taken from the light

  // Chasing, but beyond the flicker's reach: steady.
  Reading far = hold_at(torch, 16);
  EXPECT_EQ(far.state, EnemyStates::Chasing);
  EXPECT_FLOAT_EQ(far.lowest, 1);
  EXPECT_FLOAT_EQ(far.highest, 1);
  EXPECT_EQ(far.flicker, 0);

  Reading mid = hold_at(torch, 9), near = hold_at(torch, 6), nearest = hold_at(torch, 3.5f);
  for (const Reading* r : {&mid, &near, &nearest}) {
    EXPECT_EQ(r->state, EnemyStates::Chasing);
    EXPECT_LT(r->lowest, r->highest - 0.05f);  // it wavers
    EXPECT_LE(r->highest, 1.0f);
  }
  EXPECT_NEAR(mid.flicker, 1 - 9.0f / 12, 0.01f);
  EXPECT_NEAR(nearest.flicker, 1 - 3.5f / 12, 0.01f);
  // The nearer, the darker on the whole and the deeper its dips; at the closest it dies out.
  EXPECT_GT(mid.mean, near.mean);
  EXPECT_GT(near.mean, nearest.mean);
  EXPECT_GT(mid.lowest, nearest.lowest);
  EXPECT_LT(nearest.lowest, 0.15f);

  // Once the clown is gone the torch burns steady again.
  object("clown").set_active(false);
  frame();
  EXPECT_FLOAT_EQ(torch.get_component<engine::Light>()->intensity(), 2);
  EXPECT_EQ(torch.flicker, 0);
}

TEST_F(ClownNearTest, TheTorchSwitchesOnAndOffAndStaysOffNearTheClown) {
  Torch& torch = make_torch();
  engine::Light& light = *torch.get_component<engine::Light>();
  frame();
  EXPECT_TRUE(light.enabled());
  torch.Toggle();
  EXPECT_FALSE(torch.on);
  EXPECT_FALSE(light.enabled());
  hold_at(torch, 5);
  EXPECT_FALSE(light.enabled());  // the flicker never lights a switched-off torch
  torch.Toggle();
  EXPECT_TRUE(light.enabled());
  torch.SwitchOff();
  torch.SwitchOff();
  EXPECT_FALSE(light.enabled());
  torch.SwitchOn();
  EXPECT_TRUE(light.enabled());
}

TEST_F(ClownNearTest, AChaseRaisesTheVignetteAndGrainAndTheyFallBackAfter) {
  engine::GameObject& settings_object = world().create_object("Settings");
  auto& settings = settings_object.add_component<engine::RenderSettings>();
  settings.set_vignette(0.2f);  // the scene's own
  auto& tension = world().create_object("Tension").add_component<ChaseTension>();
  put("player", {40, 0, 40});
  frames(30);
  EXPECT_EQ(clown().currentState, EnemyStates::Patrolling);
  EXPECT_FLOAT_EQ(settings.vignette(), 0.2f);
  EXPECT_FLOAT_EQ(settings.grain(), 0);

  put("player", at("clown") + engine::Vec3{15, 0, 0});
  frames(30);  // half a second: rising
  EXPECT_EQ(clown().currentState, EnemyStates::Chasing);
  EXPECT_GT(settings.vignette(), 0.25f);
  EXPECT_LT(settings.vignette(), tension.vignette);
  frames(60);  // past the rise: the height of the chase
  EXPECT_FLOAT_EQ(settings.vignette(), tension.vignette);
  EXPECT_FLOAT_EQ(settings.grain(), tension.grain);

  put("player", {40, 0, 40});
  frames(60);  // a second after it gives up: falling
  EXPECT_EQ(clown().currentState, EnemyStates::Patrolling);
  EXPECT_LT(settings.vignette(), tension.vignette);
  EXPECT_GT(settings.vignette(), 0.2f);
  frames(4 * 60);
  EXPECT_FLOAT_EQ(settings.vignette(), 0.2f);
  EXPECT_FLOAT_EQ(settings.grain(), 0);

  // Switched off mid-chase, it leaves the scene as it found it.
  put("player", at("clown") + engine::Vec3{15, 0, 0});
  frames(60);
  EXPECT_GT(settings.grain(), 0.1f);
  tension.game_object().set_active(false);
  EXPECT_FLOAT_EQ(settings.vignette(), 0.2f);
  EXPECT_FLOAT_EQ(settings.grain(), 0);
}

}  // namespace
}  // namespace game
