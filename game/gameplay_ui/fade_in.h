// A screen fade: an image that fades in, holds, fades out again and then switches itself off.
// The fades follow the game's time scale; the hold and the switch-off count real time, so a
// paused game still loses the image on time.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"

namespace game {

class FadeIn : public engine::Behaviour {
 public:
  static constexpr float kFadeSeconds = 2.0f;
  // From the start of the fade-out to the image's switch-off.
  static constexpr double kHideAfterFadeOut = 2.5;

  engine::Ref<engine::Image> FadeImage;

  // Fades the image in; `t` seconds of real time after this call it fades out, and 2.5 s of
  // real time after that the image's object is switched off. Does not switch it on.
  void StartFading(float t);
  // Snaps the image opaque and fades it out.
  void FadeOut();

  static void describe(engine::TypeBuilder<FadeIn>& t);

 private:
  // Replaces the running cross-fade, as a new cross-fade of one image does.
  void cross_fade(float alpha);
  engine::Sequence hold_then_hide(float t);

  engine::Tween fade_;
  // The hold-and-hide of the last StartFading; a new one replaces it with the cross-fade.
  engine::SequenceId hold_ = 0;
};

}  // namespace game
