// The hint arrow of a level: placed at the level's marker before the first frame, then bobbing
// towards the level's point for as long as its scene lives, also while the game is paused.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace game {

class HelpManager : public engine::Behaviour {
 public:
  // One marker per level (entry level - 1): where the arrow starts and how it is turned.
  std::vector<engine::Ref<engine::GameObject>> HelpTransforms;
  engine::Ref<engine::GameObject> Arrow;
  // One world position per level (entry level - 1) that the arrow bobs towards.
  std::vector<engine::Vec3> ArrowPostion;

  void start() override;

  static void describe(engine::TypeBuilder<HelpManager>& t);
};

}  // namespace game
