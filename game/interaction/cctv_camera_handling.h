// A security camera: its head swivels there and back for ever, and the player walking into its
// view volume sounds the alarm for two seconds and raises the gameplay UI's camera-caught event.
// It catches once.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class CCTVCameraHandling : public engine::Behaviour {
 public:
  static constexpr float kSwingSeconds = 6.0f;
  static constexpr float kAlarmSeconds = 2.0f;

  engine::Ref<engine::GameObject> CameraMovingPart;
  bool check = false;

  void start() override;
  void on_trigger_enter(engine::Collider& other) override;

  void MoveCamera();
  void StopSound();

  static void describe(engine::TypeBuilder<CCTVCameraHandling>& t);
};

}  // namespace game
