// A pick-up taken by a call bound in the scene (a button or a scene event): it hides itself and
// plays the grab sound; on the second level it also sets off the enemies and the level's end.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class PicableScript : public engine::Behaviour {
 public:
  // When set the pick-up ignores every call; only scene data sets it.
  bool Picked = false;

  void PickUpDrowUp();

  static void describe(engine::TypeBuilder<PicableScript>& t);
};

}  // namespace game
