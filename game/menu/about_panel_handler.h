// The share panel's own sequence: once the menu has slid the card in, the logo and then the
// close button bounce in; closing takes them out in reverse and hands back to the menu.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class AboutPanelHandler : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Logo;
  engine::Ref<engine::GameObject> BackButton;

  void OpenAboutPanel();
  void CloseAboutButton();

  static void describe(engine::TypeBuilder<AboutPanelHandler>& t);
};

}  // namespace game
