#include "game/enemy/enemy_direction.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "game/core/game_play_handler.h"
#include "game/enemy/enemy_test_support.h"

namespace game {
namespace {

// The player's camera at the origin looking along +Z over a 1920 x 1080 screen, an enemy
// with its marker template (an arrow image of 40 x 60 pixels and a label).
class MarkerTest : public enemy_test::EnemyWorld {
 protected:
  void SetUp() override {
    EnemyWorld::SetUp();
    GamePlayHandler::SharedInstance = nullptr;
    load("Marker");
  }
  void TearDown() override {
    EnemyWorld::TearDown();
    GamePlayHandler::SharedInstance = nullptr;
  }
  EnemyDirection& marker() { return component<EnemyDirection>("enemy"); }
  void enemy_at(engine::Vec3 p) { object("enemy").transform().set_position(p); }
  bool shown() { return marker().WayPoint->active_self(); }
  engine::Vec2 where() {
    return marker().WayPoint->get_component<engine::RectTransform>()->screen_position();
  }
  const std::string& label() { return marker().Distance->text; }
};

TEST_F(MarkerTest, CopiesTheTemplateUnderTheCanvas) {
  frame();
  EnemyDirection& m = marker();
  ASSERT_TRUE(m.WayPoint);
  EXPECT_EQ(&m.WayPoint->transform().parent()->game_object(), &object("canvas"));
  EXPECT_NE(m.WayPoint.get(), &object("marker"));
  ASSERT_TRUE(m.Distance);
  EXPECT_EQ(m.Distance->game_object().name(), "Label");
}

TEST_F(MarkerTest, FollowsTheEnemyOneUnitAboveItsPivot) {
  frame();
  EXPECT_TRUE(shown());
  EXPECT_EQ(label(), "12m");
  const engine::Vec3 p = component<engine::Camera>("cam").world_to_screen_point(
      engine::Vec3{0, -1, 12} + marker().offSet);
  EXPECT_NEAR(where().x, p.x, 0.01f);
  EXPECT_NEAR(where().y, p.y, 0.01f);
  EXPECT_NEAR(where().x, 960, 0.01f);  // straight ahead, level with the eye
  EXPECT_NEAR(where().y, 540, 0.01f);
  enemy_at({3, 0, 4});
  frame();
  EXPECT_EQ(label(), "5m");
  enemy_at({0, 0, 12.5f});
  frame();
  EXPECT_EQ(label(), "13m");  // halves round away from zero
}

// The marker is placed again only when something it depends on changed.
TEST_F(MarkerTest, ReplacedOnlyWhenTheEnemyTheMarkerOrTheScreenMoved) {
  frame();
  auto& rect = *marker().WayPoint->get_component<engine::RectTransform>();
  const engine::Vec2 anchored = rect.anchored_position();
  frame();
  EXPECT_EQ(rect.anchored_position(), anchored);
  rect.set_anchored_position(anchored + engine::Vec2{50, 0});  // moved by something else
  frame();
  EXPECT_NEAR(where().x, 960, 0.01f);
  world().screen() = {1280, 720};
  frame();
  EXPECT_NEAR(where().x, 640, 0.01f);
  EXPECT_NEAR(where().y, 360, 0.01f);
}

TEST_F(MarkerTest, EnemyBehindTheCameraIsHidden) {
  enemy_at({0, 0, -30});
  frame();
  EXPECT_FALSE(shown());
  enemy_at({0, 0, 30});
  frame();
  EXPECT_TRUE(shown());
}

TEST_F(MarkerTest, FarLeftIsPinnedAtHalfTheImageWidthWithTheTrueDistance) {
  enemy_at({-100, -1, 10});
  frame();
  EXPECT_TRUE(shown());
  EXPECT_NEAR(where().x, 20, 0.01f);
  EXPECT_NEAR(where().y, 540, 0.5f);
  EXPECT_EQ(label(), "101m");  // 100.504 away
  enemy_at({0, 500, 10});      // far above: pinned under the top edge
  frame();
  EXPECT_NEAR(where().y, 1080 - 30, 0.01f);
}

TEST_F(MarkerTest, MaxDistZeroNeverHidesForNearness) {
  enemy_at({0, -1, 0.3f});
  frame();
  EXPECT_TRUE(shown());
  EXPECT_FALSE(marker().IsIndicatorOffTheScreen);
}

TEST_F(MarkerTest, HiddenNearerThanMaxDistAndShownAgainBeyondIt) {
  marker().MaxDist = 10;
  for (float z : {5.0f, 9.9f, 10.0f}) {
    enemy_at({0, 0, z});
    frame();
    EXPECT_FALSE(shown()) << z;
    EXPECT_TRUE(marker().IsIndicatorOffTheScreen) << z;
  }
  EXPECT_EQ(label(), "10m");  // kept up to date while hidden
  for (float z : {10.1f, 15.0f}) {
    enemy_at({0, 0, z});
    frame();
    EXPECT_TRUE(shown()) << z;
    EXPECT_FALSE(marker().IsIndicatorOffTheScreen) << z;
  }
  // Exactly MaxDist after being shown changes nothing either.
  enemy_at({0, 0, 10});
  frame();
  EXPECT_TRUE(shown());
}

TEST_F(MarkerTest, AssigningPlayerTakesTheOrchestratorsPlayerAndCamera) {
  frame();
  EnemyDirection& m = marker();
  m.Player = nullptr;
  m.Cam = nullptr;
  m.AssigningPlayer();
  EXPECT_EQ(m.Player.get(), &object("player").transform());
  EXPECT_EQ(m.Cam.get(), &object("cam"));
  GamePlayHandler::SharedInstance->Player = nullptr;
  m.Player = nullptr;
  m.AssigningPlayer();
  EXPECT_FALSE(m.Player);
}

}  // namespace
}  // namespace game
