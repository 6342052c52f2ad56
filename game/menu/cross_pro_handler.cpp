/*
 * Starts a sequence that waits in real time and then switches on the four parts with no further
 * wait between them. Nothing here hides them, so they must be inactive beforehand for the reveal
 * to show.
 */
#include "game/menu/cross_pro_handler.h"

namespace game {

void CrossProHandler::start() { start_sequence(reveal()); }

engine::Sequence CrossProHandler::reveal() {
  co_await engine::wait_realtime(kRevealDelay);
  IconImage->set_active(true);
  PlayButton->set_active(true);
  ADBtn->set_active(true);
  Text->set_active(true);
}

void CrossProHandler::describe(engine::TypeBuilder<CrossProHandler>& t) {
  t.field("IconImage", &CrossProHandler::IconImage)
      .required()
      .field("PlayButton", &CrossProHandler::PlayButton)
      .required()
      .field("ADBtn", &CrossProHandler::ADBtn)
      .required()
      .field("Text", &CrossProHandler::Text)
      .required();
}

}  // namespace game
