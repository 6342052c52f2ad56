/*
 * Projects a point above the enemy onto the screen each frame, keeps the marker there and writes
 * the distance to the player on it. Start must run first, as it creates the marker and looks up
 * its parts; Player and Cam must be set before update, by the scene or by AssigningPlayer. Cached
 * values from the last placement and label decide whether any of it is rewritten.
 */
#include "game/enemy/enemy_direction.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/core/game_play_handler.h"

namespace game {

void EnemyDirection::describe(engine::TypeBuilder<EnemyDirection>& t) {
  t.field("WayPointPrefab", &EnemyDirection::WayPointPrefab)
      .required()
      .field("Player", &EnemyDirection::Player)
      .field("Cam", &EnemyDirection::Cam)
      .field("MaxDist", &EnemyDirection::MaxDist)
      .field("IsIndicatorOffTheScreen", &EnemyDirection::IsIndicatorOffTheScreen)
      .method("AssigningPlayer", &EnemyDirection::AssigningPlayer);
}

void EnemyDirection::start() {
  IsIndicatorOffTheScreen = false;
  engine::World& world = game_object().world();
  engine::GameObject* canvas = world.find("WorldPointCanvas");
  if (!canvas) throw engine::MissingReference("the scene has no object named \"WorldPointCanvas\"");
  WayPoint = world.instantiate(*WayPointPrefab, &canvas->transform());
  Distance = WayPoint->get_component_in_children<engine::Text>(true);
  image_ = WayPoint->get_component_in_children<engine::Image>(true);
  rect_ = WayPoint->get_component<engine::RectTransform>();
  // Neither -1 here nor the one below can match a real reading, so the first update writes both
  // the label and the position.
  shown_metres_ = -1;
  placed_at_ = {-1, -1};
}

void EnemyDirection::AssigningPlayer() {
  GamePlayHandler* handler = GamePlayHandler::SharedInstance.get();
  // Without a handler or a player, the present Player and Cam are kept.
  if (!handler || !handler->Player) return;
  Player = handler->Player->transform();
  Cam = handler->PlayerCam;
}

void EnemyDirection::update() {
  engine::GameObject& marker = *WayPoint;
  const engine::Rect box = image_ ? image_->pixel_rect() : engine::Rect{};
  const float w = box.width, h = box.height;

  const engine::Camera& camera = *Cam->get_component<engine::Camera>();
  const engine::Vec3 p = camera.world_to_screen_point(transform().position() + offSet);

  const engine::Screen& screen = game_object().world().screen();
  // A marker wider (or taller) than the screen has no room to move: it is centred instead.
  auto pin = [](float v, float lo, float hi) {
    // An image 40 wide on a 1920 screen stays between 20 and 1900. One 2000 wide gives limits of
    // 1000 and 920, which std::clamp does not allow, so the midpoint 960 is used.
    return lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) / 2;
  };
  const float x = pin(p.x, w / 2, static_cast<float>(screen.width) - w / 2);
  const float y = pin(p.y, h / 2, static_cast<float>(screen.height) - h / 2);

  // Skipped while the marker is hidden for nearness, or it would be switched on again here.
  if (!IsIndicatorOffTheScreen) marker.set_active(p.z > 0);

  const engine::Vec2 at{x, y};
  if (rect_ && (at != placed_at_ || rect_->anchored_position() != placed_anchor_ ||
                screen.width != placed_width_ || screen.height != placed_height_)) {
    rect_->set_screen_position(at);
    placed_at_ = at;
    // Read back after placing, so a later difference reveals that something else moved the marker.
    placed_anchor_ = rect_->anchored_position();
    placed_width_ = screen.width;
    placed_height_ = screen.height;
  }

  const float distance = engine::distance(transform().position(), Player->position());
  const long metres = std::lround(distance);
  if (Distance && metres != shown_metres_) {
    char label[24];
    // One byte is held back for the "m". A 64-bit long needs at most 20 characters, so 23 are
    // enough.
    auto end = std::to_chars(label, label + sizeof label - 1, metres).ptr;
    *end++ = 'm';
    Distance->text.assign(label, end);
    shown_metres_ = metres;
  }

  // The flag means hidden for nearness. Both comparisons are strict, so at exactly MaxDist the
  // marker keeps its present state.
  if (distance < MaxDist && !IsIndicatorOffTheScreen) {
    IsIndicatorOffTheScreen = true;
    marker.set_active(false);
  }
  if (distance > MaxDist && IsIndicatorOffTheScreen) {
    IsIndicatorOffTheScreen = false;
    marker.set_active(true);
  }
}

}  // namespace game
