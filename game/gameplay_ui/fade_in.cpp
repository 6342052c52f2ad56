#include "game/gameplay_ui/fade_in.h"

#include "engine/core/log.h"
#include "engine/tween/ui_tweens.h"

namespace game {

void FadeIn::cross_fade(float alpha) {
  fade_.kill();
  // A widget cross-fade runs at an even rate, not on the tweens' default curve.
  fade_ = engine::tween::crossfade(*FadeImage, alpha, kFadeSeconds).ease(engine::Ease::Linear);
}

void FadeIn::StartFading(float t) {
  engine::log::info("Fade Image Start");
  FadeImage->set_crossfade_alpha(0.0f);
  cross_fade(1.0f);
  // An earlier fade's hold would fade this one out and hide the image before its time.
  if (hold_ != 0) stop_sequence(hold_);
  hold_ = start_sequence(hold_then_hide(t));
}

void FadeIn::FadeOut() {
  FadeImage->set_crossfade_alpha(1.0f);
  cross_fade(0.0f);
}

engine::Sequence FadeIn::hold_then_hide(float t) {
  co_await engine::wait_realtime(t);
  FadeOut();
  co_await engine::wait_realtime(kHideAfterFadeOut);
  FadeImage->game_object().set_active(false);
}

void FadeIn::describe(engine::TypeBuilder<FadeIn>& t) {
  t.field("FadeImage", &FadeIn::FadeImage)
      .required()
      .method("StartFading", &FadeIn::StartFading)
      .method("FadeOut", &FadeIn::FadeOut);
}

}  // namespace game
