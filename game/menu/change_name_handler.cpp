/*
 * Checks the typed name and passes it to the main menu, then shrinks the panel's card and switches
 * the panel off. Closing on its own skips the check and leaves the stored name alone.
 */
#include "game/menu/change_name_handler.h"

#include "engine/tween/tween.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/menu_support.h"

namespace game {

void ChangeNameHandler::SetNamePannel() {
  const std::string name = InputText->text;
  if (name.empty()) {
    WarningText->game_object().set_active(true);
    return;
  }
  // Clears a warning left by an earlier empty attempt.
  WarningText->game_object().set_active(false);
  MainMenuHandler::Instance->UpdatePlayerName(name);
  CloseNamePannel();
}

void ChangeNameHandler::CloseNamePannel() {
  // The panel is switched off only once the quarter-second shrink is done; doing it at once would
  // hide the animation.
  engine::tween::scale(card_of(*ChangeNamePannel), 0.0f, 0.25f)
      .ease(engine::Ease::InOutBack)
      .link(*this)
      .on_complete([this] { ChangeNamePannel->set_active(false); });
}

void ChangeNameHandler::describe(engine::TypeBuilder<ChangeNameHandler>& t) {
  t.field("InputText", &ChangeNameHandler::InputText)
      .required()
      .field("WarningText", &ChangeNameHandler::WarningText)
      .required()
      .field("ChangeNamePannel", &ChangeNameHandler::ChangeNamePannel)
      .required()
      .method("SetNamePannel", &ChangeNameHandler::SetNamePannel)
      .method("CloseNamePannel", &ChangeNameHandler::CloseNamePannel);
}

}  // namespace game
