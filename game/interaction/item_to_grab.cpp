/*
 * Sets Grabbed before queuing the destroy, because the object lives on until the frame ends and
 * may be called again.
 */
#include "game/interaction/item_to_grab.h"

#include "engine/core/world.h"

namespace game {

void ItemToGrab::describe(engine::TypeBuilder<ItemToGrab>& t) {
  t.field("Grabbed", &ItemToGrab::Grabbed).method("GrabThisItem", &ItemToGrab::GrabThisItem);
}

void ItemToGrab::GrabThisItem() {
  if (Grabbed) return;
  Grabbed = true;
  game_object().world().destroy(game_object());
}

}  // namespace game
