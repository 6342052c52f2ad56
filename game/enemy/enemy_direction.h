// The on-screen marker over an enemy: a copy of a small UI template (an image and a distance
// label such as "12m") kept at the enemy's projected position, pinned inside the screen edges,
// hidden while the enemy is behind the camera or nearer than MaxDist.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace game {

class EnemyDirection : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> WayPointPrefab;
  engine::Ref<engine::GameObject> WayPoint;
  engine::Ref<engine::Text> Distance;
  engine::Ref<engine::Transform> Player;
  engine::Ref<engine::GameObject> Cam;
  float MaxDist = 0;
  // One unit above the enemy's pivot, so the marker floats over its head.
  const engine::Vec3 offSet{0, 1, 0};
  bool IsIndicatorOffTheScreen = false;

  void start() override;
  void update() override;

  void AssigningPlayer();

  static void describe(engine::TypeBuilder<EnemyDirection>& t);

 private:
  // The marker's parts do not change after it is made; they are looked up once.
  engine::Ref<engine::Image> image_;
  engine::Ref<engine::RectTransform> rect_;
  // The whole metres the label shows, so the text is rewritten only when they change.
  long shown_metres_ = -1;
  // Where the marker was last put and the screen it was put on, so a still enemy costs no
  // layout work.
  engine::Vec2 placed_at_{-1, -1};
  engine::Vec2 placed_anchor_;
  int placed_width_ = 0, placed_height_ = 0;
};

}  // namespace game
