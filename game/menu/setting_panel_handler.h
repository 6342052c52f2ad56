// The settings panel's own sequence: once the menu has slid the card in, the effects row, the
// music row and the close button scale in one after another; closing takes them out in reverse
// and hands back to the menu, which slides the card away.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class SettingPanelHandler : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Sound;
  engine::Ref<engine::GameObject> Music;
  engine::Ref<engine::GameObject> BackButton;

  void OpenSettingPanel();
  void CloseSettingPanel();

  static void describe(engine::TypeBuilder<SettingPanelHandler>& t);
};

}  // namespace game
