// The root of one house of the gameplay scene. Every level's house sits in the one scene; the
// house of a level other than the chosen one switches itself off before anything in it wakes,
// so its lights, colliders, navigation floor and "Way" waypoints never meet the running level.
#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"

namespace game {

class HouseScript : public engine::Behaviour {
 public:
  // The level this house belongs to, counted from 1.
  std::int32_t Level = 0;

  void awake() override;

  static void describe(engine::TypeBuilder<HouseScript>& t);
};

}  // namespace game
