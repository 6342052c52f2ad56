/*
 * Scales the two answer buttons of the offer in, one after the other, and on a refusal scales the
 * buttons and then the card out before handing over to UIManager. Waits and tweens run on real
 * time, so they still move while the game's time scale is 0. The time scale goes back to 1 only
 * when the card has gone.
 */
#include "game/gameplay_ui/watch_video_handler.h"

#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "game/gameplay_ui/ui_manager.h"
#include "game/menu/menu_support.h"

namespace game {

namespace {

constexpr float kTweenSeconds = 0.25f;
constexpr double kNoThanksDelay = 2.0;

engine::Tween real_time_scale(engine::Transform& target, float to, engine::Ease ease) {
  return engine::tween::scale(target, to, kTweenSeconds).ease(ease).ignore_time_scale();
}

}  // namespace

void WatchVideoHandler::RewardVideoOpener() { start_sequence(bring_in_buttons()); }

engine::Sequence WatchVideoHandler::bring_in_buttons() {
  WatchVideoBtn->set_active(true);
  // The tween is not awaited, so the two seconds below count from the start of this pop-in.
  real_time_scale(WatchVideoBtn->transform(), 1.0f, engine::Ease::OutBounce);
  co_await engine::wait_realtime(kNoThanksDelay);
  NoThanksBtn->set_active(true);
  real_time_scale(NoThanksBtn->transform(), 0.8f, engine::Ease::OutBounce);
}

void WatchVideoHandler::close_offer() { stop_all_sequences(); }

void WatchVideoHandler::NoThanksBtnClicked() {
  // Ends a wait that is still pending, so it cannot bring the no-thanks button back during the
  // closing steps.
  stop_all_sequences();
  // Each step starts when the one before completes: button, button, card, 3 x 0.25 = 0.75 s before
  // the failed panel is asked for.
  real_time_scale(NoThanksBtn->transform(), 0.0f, engine::Ease::OutBounce)
      .link(*this)
      .on_complete([this] {
        real_time_scale(WatchVideoBtn->transform(), 0.0f, engine::Ease::OutBounce)
            .link(*this)
            .on_complete([this] {
              real_time_scale(card_of(*WatchVideoPannel), 0.0f, engine::Ease::InBounce)
                  .link(*this)
                  .on_complete([this] {
                    game_object().world().set_time_scale(1.0f);
                    WatchVideoPannel->set_active(false);
                    UIManager::Instance->OnLevelFailedPannelShow();
                  });
            });
      });
}

void WatchVideoHandler::describe(engine::TypeBuilder<WatchVideoHandler>& t) {
  t.field("WatchVideoBtn", &WatchVideoHandler::WatchVideoBtn)
      .required()
      .field("NoThanksBtn", &WatchVideoHandler::NoThanksBtn)
      .required()
      .field("WatchVideoPannel", &WatchVideoHandler::WatchVideoPannel)
      .required()
      .method("RewardVideoOpener", &WatchVideoHandler::RewardVideoOpener)
      .method("NoThanksBtnClicked", &WatchVideoHandler::NoThanksBtnClicked);
}

}  // namespace game
