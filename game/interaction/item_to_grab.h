// On a stealable item taken through the crosshair probe: removes the item from the scene, once.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class ItemToGrab : public engine::Behaviour {
 public:
  bool Grabbed = false;

  // Destroys the item's object (at the end of the frame); later calls do nothing.
  void GrabThisItem();

  static void describe(engine::TypeBuilder<ItemToGrab>& t);
};

}  // namespace game
