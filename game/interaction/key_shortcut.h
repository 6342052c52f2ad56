// A keyboard key for an on-screen button, for play with mouse and keys: while the button is
// shown and a tap on it would reach it, pressing the key clicks it as the tap would. The key's
// name is written on the button's label. When two buttons that share a key are up at once, a
// press clicks only the first of them to update (in scene order), as a tap reaches only one.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/ui/graphic.h"

namespace game {

class KeyShortcut : public engine::Behaviour {
 public:
  // A key name as engine::Input knows it ("E", "F", "Space", ...).
  std::string key;
  // Where the key is shown; may be empty.
  engine::Ref<engine::Text> label;

  void awake() override;
  void update() override;

  static void describe(engine::TypeBuilder<KeyShortcut>& t);
};

}  // namespace game
