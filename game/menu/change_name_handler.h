// The change-name panel: takes the typed name, refuses an empty one with the panel's warning
// (the panel stays open), and otherwise hands it to the main menu and closes the panel.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/graphic.h"

namespace game {

class ChangeNameHandler : public engine::Behaviour {
 public:
  // The label of the name input field: what the player has typed.
  engine::Ref<engine::Text> InputText;
  engine::Ref<engine::Text> WarningText;
  engine::Ref<engine::GameObject> ChangeNamePannel;

  // Any non-empty text is taken as it stands, blanks included.
  void SetNamePannel();
  void CloseNamePannel();

  static void describe(engine::TypeBuilder<ChangeNameHandler>& t);
};

}  // namespace game
