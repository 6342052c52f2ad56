// The persistent game manager: the first one of the run registers itself, survives every scene
// change and carries the chosen level number; copies placed in later scenes remove themselves.
// Scene changes go through it so that they take effect at the end of the frame.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/behaviour.h"
#include "game/core/game_data.h"

namespace game {

class GameManager : public engine::Behaviour {
 public:
  static engine::Ref<GameManager> Instance;

  engine::Ref<GameData> GData;
  // The level being played or about to be played, counted from 1.
  std::int32_t SelectedLevel = 0;

  void awake() override;

  // Replaces the current scene by the named one at the end of this frame, so whatever the
  // caller does after the call still runs.
  void ChangeScene(std::string SceneName);

  static void describe(engine::TypeBuilder<GameManager>& t);
};

}  // namespace game
