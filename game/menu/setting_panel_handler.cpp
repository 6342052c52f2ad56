#include "game/menu/setting_panel_handler.h"

#include "game/core/sound_manager.h"

#include "engine/tween/tween.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/menu_support.h"

namespace game {

namespace tween = engine::tween;

namespace {

// Every step of this panel runs on real time with OutBack, a quarter second each.
engine::Tween step(engine::GameObject& target, float to, const engine::Object& owner) {
  return tween::scale(target.transform(), to, 0.25f)
      .ease(engine::Ease::OutBack)
      .ignore_time_scale()
      .link(owner);
}

}  // namespace

void SettingPanelHandler::OpenSettingPanel() {
  step(*Sound, 1.0f, *this).on_complete([this] {
    step(*Music, 1.0f, *this).on_complete([this] { step(*BackButton, 1.0f, *this); });
  });
}

void SettingPanelHandler::CloseSettingPanel() {
  play_click();
  // What the panel changed (the volumes among it) is kept for the next run.
  Singleton<SoundManager>::Instance()->PersistSetting();
  step(*BackButton, 0.0f, *this).on_complete([this] {
    step(*Music, 0.0f, *this).on_complete([this] {
      step(*Sound, 0.0f, *this).on_complete([] { MainMenuHandler::Instance->SettingBackButtn(); });
    });
  });
}

void SettingPanelHandler::describe(engine::TypeBuilder<SettingPanelHandler>& t) {
  t.field("Sound", &SettingPanelHandler::Sound)
      .required()
      .field("Music", &SettingPanelHandler::Music)
      .required()
      .field("BackButton", &SettingPanelHandler::BackButton)
      .required()
      .method("OpenSettingPanel", &SettingPanelHandler::OpenSettingPanel)
      .method("CloseSettingPanel", &SettingPanelHandler::CloseSettingPanel);
}

}  // namespace game
