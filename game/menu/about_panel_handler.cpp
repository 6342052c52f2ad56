/*
 * Chains short scale tweens so that the logo and the back button move one after the other, each
 * starting in the completion callback of the one before. Opening and closing take two steps of a
 * quarter second, about half a second in all.
 */
#include "game/menu/about_panel_handler.h"

#include "engine/tween/tween.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/menu_support.h"

namespace game {

namespace tween = engine::tween;

namespace {

// Ignoring the time scale keeps the steps running while game time is stopped.
engine::Tween step(engine::GameObject& target, float to, const engine::Object& owner) {
  return tween::scale(target.transform(), to, 0.25f)
      .ease(engine::Ease::OutBounce)
      .ignore_time_scale()
      .link(owner);
}

}  // namespace

void AboutPanelHandler::OpenAboutPanel() {
  step(*Logo, 1.0f, *this).on_complete([this] { step(*BackButton, 1.0f, *this); });
}

void AboutPanelHandler::CloseAboutButton() {
  play_click();
  step(*BackButton, 0.0f, *this).on_complete([this] {
    step(*Logo, 0.0f, *this).on_complete([] { MainMenuHandler::Instance->shareBackButton(); });
  });
}

void AboutPanelHandler::describe(engine::TypeBuilder<AboutPanelHandler>& t) {
  t.field("Logo", &AboutPanelHandler::Logo)
      .required()
      .field("BackButton", &AboutPanelHandler::BackButton)
      .required()
      .method("OpenAboutPanel", &AboutPanelHandler::OpenAboutPanel)
      .method("CloseAboutButton", &AboutPanelHandler::CloseAboutButton);
}

}  // namespace game
