// What the gameplay panels' button sequences share: filling the result buttons' images one
// after another on scaled time, and the interstitial every sequence ends with.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"

namespace game {

struct FillStep {
  engine::GameObject* button;
  float seconds;
};

// Fills each button's image to 1 (default easing, scaled time), each starting when the previous
// one ends, then calls `done`. The chain dies with `owner`.
void fill_in_turn(const engine::Object& owner, std::vector<FillStep> steps,
                  std::function<void()> done);

// Asks the ad manager for an interstitial from whichever network has one; nothing without one.
void request_interstitial();

}  // namespace game
