// The objective typewriter of the gameplay scene: types the current level's objective into the
// objective card one character at a time; the first touch of its life shows the whole text.
#pragma once

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"
#include "engine/ui/graphic.h"

namespace game {

class ObjectiveHandler : public engine::Behaviour {
 public:
  // One description per level: entry n - 1 for level n.
  std::vector<std::string> ObjectiveDescriptions;
  engine::Ref<engine::Text> ObjDesText;
  engine::Ref<engine::Text> _text;
  // Seconds of scaled time after each character (after the frame that shows it).
  float letterPause = 0;
  engine::Ref<engine::GameObject> OkButton;

  static engine::Ref<ObjectiveHandler> Instance;

  void awake() override;
  void update() override;

  // Clears the label and types `msg` into it.
  void WriteText(std::string msg);

  static void describe(engine::TypeBuilder<ObjectiveHandler>& t);

 private:
  engine::Sequence TypeText(std::string text);

  std::string message;
  bool check = false;
};

}  // namespace game
