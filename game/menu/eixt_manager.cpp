/*
 * Polls the back key and drives the exit card with half-second scale tweens that ignore the time
 * scale, so they also run while the game is paused. Showing and hiding are mirror images around
 * the same four objects, with the slower changes made in the completion callbacks.
 */
#include "game/menu/eixt_manager.h"

#include "engine/app/app.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"

namespace game {

namespace tween = engine::tween;

void EixtManager::update() {
  // A world without an input system simply never opens the panel by key.
  const engine::Input* input = game_object().world().find_system<engine::Input>();
  if (input && input->key_held("Escape")) showExitPanel();
}

void EixtManager::showExitPanel() {
  BackGround->set_active(true);
  tween::scale(ExitPanel->transform(), 1.0f, 0.5f)
      .ease(engine::Ease::OutBounce)
      .ignore_time_scale()
      .link(*this)
      .on_complete([this] {
        // The buttons appear only after the card has reached full size.
        YesBtn->set_active(true);
        NoBtn->set_active(true);
      });
}

void EixtManager::hideExitPanel() {
  tween::scale(ExitPanel->transform(), 0.0f, 0.5f)
      .ease(engine::Ease::InBounce)
      .ignore_time_scale()
      .link(*this)
      .on_complete([this] {
        // The background and buttons stay until the card has shrunk to nothing, then go together.
        BackGround->set_active(false);
        YesBtn->set_active(false);
        NoBtn->set_active(false);
      });
}

void EixtManager::ExitYesBtn() { engine::app::quit(); }

void EixtManager::ExitNoBtn() { hideExitPanel(); }

void EixtManager::describe(engine::TypeBuilder<EixtManager>& t) {
  t.field("BackGround", &EixtManager::BackGround)
      .required()
      .field("ExitPanel", &EixtManager::ExitPanel)
      .required()
      .field("YesBtn", &EixtManager::YesBtn)
      .required()
      .field("NoBtn", &EixtManager::NoBtn)
      .required()
      .method("showExitPanel", &EixtManager::showExitPanel)
      .method("hideExitPanel", &EixtManager::hideExitPanel)
      .method("ExitYesBtn", &EixtManager::ExitYesBtn)
      .method("ExitNoBtn", &EixtManager::ExitNoBtn);
}

}  // namespace game
