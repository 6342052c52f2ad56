/*
 * Runs the pause buttons' opening and closing as two chains of tweens, where each completion
 * callback starts the next tween and stores its handle in step_. Since a later tween exists only
 * once the earlier one completes, killing step_ stops a whole chain at any point. UIManager drives
 * both ends: it calls the opening when the panel's card is in, and the closing on resume. The
 * closing then reaches back through UIManager and GamePlayHandler to hide the panel and enable the
 * HUD's canvas.
 */
#include "game/gameplay_ui/pause_pannel_handler.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "game/core/game_play_handler.h"
#include "game/gameplay_ui/result_buttons.h"
#include "game/gameplay_ui/ui_manager.h"
#include "game/menu/menu_support.h"

namespace game {

namespace {

constexpr float kButtonScale = 0.8f;
constexpr float kGrowSeconds = 0.25f;
constexpr float kShrinkSeconds = 0.1f;
constexpr float kPauseCardSeconds = 0.25f;

// Unscaled time lets the buttons move whatever the world's time scale is, including 0.
engine::Tween button_tween(engine::GameObject& button, float to, float seconds) {
  return engine::tween::scale(button.transform(), to, seconds)
      .ease(engine::Ease::OutBounce)
      .ignore_time_scale();
}

}  // namespace

void PausePannelHandler::OnPausePannelOpen() {
  step_ = button_tween(*MainMenu, kButtonScale, kGrowSeconds).link(*this).on_complete([this] {
    step_ = button_tween(*Restart, kButtonScale, kGrowSeconds).link(*this).on_complete([this] {
      step_ = button_tween(*Resume, kButtonScale, kGrowSeconds).link(*this).on_complete([this] {
        step_ = {};
        request_interstitial();
        engine::log::info("HELLOOO");
        // Time stops only after three grow steps of 0.25 s, so the game runs on for 0.75 s after
        // this method is called.
        game_object().world().set_time_scale(0.0f);
      });
    });
  });
}

void PausePannelHandler::OnPausePannelClose() {
  // An opening still under way would stop the game once its last button is in.
  step_.kill();
  engine::tween::kill(*MainMenu);
  engine::tween::kill(*Restart);
  engine::tween::kill(*Resume);
  // Each shrink starts from the scale the button has reached, so closing a half-finished opening
  // needs no special case. Three steps of 0.1 s and the card's 0.25 s put the HUD back after about
  // 0.55 s.
  step_ = button_tween(*Resume, 0.0f, kShrinkSeconds).link(*this).on_complete([this] {
    step_ = button_tween(*Restart, 0.0f, kShrinkSeconds).link(*this).on_complete([this] {
      step_ = button_tween(*MainMenu, 0.0f, kShrinkSeconds).link(*this).on_complete([this] {
        engine::GameObject& panel = *UIManager::Instance->PausePannel;
        step_ = engine::tween::scale(card_of(panel), 0.0f, kPauseCardSeconds)
                    .ignore_time_scale()
                    .link(*this)
                    .on_complete([this] {
                      step_ = {};
                      UIManager::Instance->PausePannel->set_active(false);
                      engine::GameObject& hud = *GamePlayHandler::SharedInstance->vUi;
                      auto* canvas = hud.get_component<engine::Canvas>();
                      if (!canvas)
                        throw engine::MissingReference("'" + hud.path() + "' has no Canvas");
                      canvas->set_enabled(true);
                    });
      });
    });
  });
}

// Each required() applies to the field named just before it.
void PausePannelHandler::describe(engine::TypeBuilder<PausePannelHandler>& t) {
  t.field("Resume", &PausePannelHandler::Resume)
      .required()
      .field("Restart", &PausePannelHandler::Restart)
      .required()
      .field("MainMenu", &PausePannelHandler::MainMenu)
      .required()
      .method("OnPausePannelOpen", &PausePannelHandler::OnPausePannelOpen)
      .method("OnPausePannelClose", &PausePannelHandler::OnPausePannelClose);
}

}  // namespace game
