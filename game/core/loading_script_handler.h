// The "Loading" scene's component: loads the gameplay scene (build index 4) in the background
// and shows the load's progress on the bar; the gameplay scene replaces this one when ready.
#pragma once

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"

namespace game {

class LoadingScriptHandler : public engine::Behaviour {
 public:
  static constexpr int kGamePlayBuildIndex = 4;

  engine::Ref<engine::Image> LoadingBar;
  engine::Ref<engine::Text> LoadingProgress;
  engine::Ref<engine::GameObject> Wheel1;
  float Speed = 10;

  void start() override;

  static void describe(engine::TypeBuilder<LoadingScriptHandler>& t);

 private:
  engine::Sequence ShowProgress(std::shared_ptr<engine::SceneLoadOperation> load);
};

}  // namespace game
