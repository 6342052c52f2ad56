/*
 * Moves the tutorial between pages by switching child objects on and off. TutorialCheck is the
 * shared state: the button methods keep it equal to the index of the active page, and they reach
 * pages through page(), which checks the index.
 */
#include "game/menu/tutorial_pannel_handler.h"

#include <string>

#include "engine/core/log.h"
#include "engine/tween/tween.h"

namespace game {

namespace log = engine::log;

// Throws for an index outside the children, so a scene with too few pages reports the missing one.
engine::GameObject& TutorialPannelHandler::page(int index) const {
  const auto& pages = TutorialScreens->children();
  if (index < 0 || index >= static_cast<int>(pages.size()))
    throw engine::MissingReference("'" + TutorialScreens->path() + "' has no tutorial page " +
                                   std::to_string(index));
  return *pages[static_cast<std::size_t>(index)];
}

void TutorialPannelHandler::TutorialScreenRightBtnClick() {
  if (TutorialCheck < kLastPage) {
    // Both calls rely on the old index, so the increment comes after them: from 3, page 3 goes
    // off, page 4 on, and the index becomes 4.
    page(TutorialCheck).set_active(false);
    page(TutorialCheck + 1).set_active(true);
    ++TutorialCheck;
    log::info("Tutorial check if condition" + std::to_string(TutorialCheck));
  } else {
    log::info("ksdgfjksdfgsjkfgk");
    TutorialCheck = 0;
    page(0).set_active(true);
    page(static_cast<int>(TutorialScreens->children().size()) - 1).set_active(false);
  }
  log::info(std::to_string(TutorialCheck));
}

void TutorialPannelHandler::TutorialScreenLeftBtnClick() {
  // On the first page there is nothing before it; going on would ask for page -1 and throw.
  if (TutorialCheck <= 0) return;
  page(TutorialCheck).set_active(false);
  page(TutorialCheck - 1).set_active(true);
  --TutorialCheck;
  log::info("Tutorial check if condition" + std::to_string(TutorialCheck));
}

void TutorialPannelHandler::TutorialCloseBtnClick() {
  TutorialCheck = 0;
  // Hides every page, so the reset does not depend on which one was showing.
  for (auto& p : TutorialScreens->children()) p->set_active(false);
  page(0).set_active(true);
  engine::GameObject* card = TutorialScreens->parent();
  if (!card)
    throw engine::MissingReference("'" + TutorialScreens->path() + "' is not on a tutorial card");
  // Runs on the game clock. The panel is switched off only on completion, so the shrinking card
  // stays visible.
  engine::tween::scale(card->transform(), 0.0f, 0.35f)
      .ease(engine::Ease::OutBack)
      .link(*this)
      .on_complete([this] { TutorialPannel->set_active(false); });
}

void TutorialPannelHandler::describe(engine::TypeBuilder<TutorialPannelHandler>& t) {
  t.field("TutorialPannel", &TutorialPannelHandler::TutorialPannel)
      .required()
      .field("TutorialScreens", &TutorialPannelHandler::TutorialScreens)
      .required()
      .field("TutorialCheck", &TutorialPannelHandler::TutorialCheck)
      .method("TutorialScreenRightBtnClick", &TutorialPannelHandler::TutorialScreenRightBtnClick)
      .method("TutorialScreenLeftBtnClick", &TutorialPannelHandler::TutorialScreenLeftBtnClick)
      .method("TutorialCloseBtnClick", &TutorialPannelHandler::TutorialCloseBtnClick);
}

}  // namespace game
