// The store panel: its close button scales the card away and then switches the panel off.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class InAppPurchaseHandler : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> InAppPannel;

  void CloseInAppPannel();

  static void describe(engine::TypeBuilder<InAppPurchaseHandler>& t);
};

}  // namespace game
