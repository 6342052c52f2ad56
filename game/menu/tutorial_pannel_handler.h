// The tutorial panel: pages through the children of TutorialScreens, one shown at a time. The
// next button steps through five pages and from the last wraps to the first; the previous
// button steps back and stops at the first; closing resets to the first page.
#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"

namespace game {

class TutorialPannelHandler : public engine::Behaviour {
 public:
  static constexpr int kLastPage = 4;

  engine::Ref<engine::GameObject> TutorialPannel;
  // Its children are the pages, in order; its parent is the tutorial card.
  engine::Ref<engine::GameObject> TutorialScreens;
  // The page shown.
  std::int32_t TutorialCheck = 0;

  void TutorialScreenRightBtnClick();
  void TutorialScreenLeftBtnClick();
  void TutorialCloseBtnClick();

  static void describe(engine::TypeBuilder<TutorialPannelHandler>& t);

 private:
  engine::GameObject& page(int index) const;
};

}  // namespace game
