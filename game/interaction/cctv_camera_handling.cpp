/*
 * Starts an endless swing of the camera head, and on the player's first entry plays the alarm and
 * tells UIManager. The flag `check` is the latch between entries, and a delayed call ends the
 * alarm.
 */
#include "game/interaction/cctv_camera_handling.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/gameplay_ui/ui_manager.h"
#include "game/interaction/interaction_support.h"

namespace game {

void CCTVCameraHandling::describe(engine::TypeBuilder<CCTVCameraHandling>& t) {
  t.field("CameraMovingPart", &CCTVCameraHandling::CameraMovingPart)
      .required()
      .field("check", &CCTVCameraHandling::check)
      .method("MoveCamera", &CCTVCameraHandling::MoveCamera)
      .method("StopSound", &CCTVCameraHandling::StopSound);
}

void CCTVCameraHandling::start() { MoveCamera(); }

void CCTVCameraHandling::MoveCamera() {
  // Yoyo plays the turn backwards on every second loop: 6 s out and 6 s back, 12 s for a full
  // cycle.
  engine::tween::rotate(CameraMovingPart->transform(), {-4.8f, 50, -31.43f}, kSwingSeconds)
      .loops(engine::kInfiniteLoops, engine::LoopType::Yoyo);
}

void CCTVCameraHandling::on_trigger_enter(engine::Collider& other) {
  if (check || !interaction::is_player(other)) return;
  // Nothing here clears it again, so later entries return at the test above.
  check = true;
  engine::log::info("CaughtByCamera");
  auto& alarm = interaction::component_of<engine::AudioSource>(game_object());
  alarm.set_enabled(true);
  alarm.play();
  UIManager::Instance->OnCameraCaught.invoke();
  // The method is found by name, so renaming StopSound means changing this string too.
  invoke("StopSound", kAlarmSeconds);
}

void CCTVCameraHandling::StopSound() {
  auto& alarm = interaction::component_of<engine::AudioSource>(game_object());
  alarm.set_enabled(false);
  alarm.stop();
}

}  // namespace game
