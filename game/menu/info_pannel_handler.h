// The information panel's own sequence: once the menu has scaled the card in, the publisher's
// logo grows, the three social buttons fill in one after another and the close button appears.
// Closing scales the card away and empties the buttons for the next opening.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class InfoPannelHandler : public engine::Behaviour {
 public:
  // The information card; its parent is the panel's root.
  engine::Ref<engine::GameObject> SharePanel;
  // Buttons whose images fill from 0 to 1 to appear.
  engine::Ref<engine::GameObject> FaceBookBtn;
  engine::Ref<engine::GameObject> TwitterBtn;
  engine::Ref<engine::GameObject> YoutubeBtn;
  engine::Ref<engine::GameObject> CompanyLogo;
  engine::Ref<engine::GameObject> BackBtn;

  void InfoPannelOpening();
  void InfoPannelClose();

  static void describe(engine::TypeBuilder<InfoPannelHandler>& t);
};

}  // namespace game
