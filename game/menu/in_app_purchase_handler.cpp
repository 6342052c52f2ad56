/*
 * Shrinks the store card over 0.35 seconds and switches the whole panel off in the completion
 * callback, so the card is still visible while it shrinks.
 */
#include "game/menu/in_app_purchase_handler.h"

#include "engine/tween/tween.h"
#include "game/menu/menu_support.h"

namespace game {

void InAppPurchaseHandler::CloseInAppPannel() {
  engine::tween::scale(card_of(*InAppPannel), 0.0f, 0.35f)
      .ease(engine::Ease::OutBack)
      .link(*this)
      .on_complete([this] { InAppPannel->set_active(false); });
}

void InAppPurchaseHandler::describe(engine::TypeBuilder<InAppPurchaseHandler>& t) {
  t.field("InAppPannel", &InAppPurchaseHandler::InAppPannel)
      .required()
      .method("CloseInAppPannel", &InAppPurchaseHandler::CloseInAppPannel);
}

}  // namespace game
