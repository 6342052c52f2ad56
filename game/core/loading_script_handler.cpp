#include "game/core/loading_script_handler.h"

#include <algorithm>

namespace game {

void LoadingScriptHandler::start() {
  start_sequence(ShowProgress(
      engine::SceneManager::of(game_object().world()).load_scene_async(kGamePlayBuildIndex)));
}

// A load reads up to 0.9 until it is ready to replace this scene, so 0.9 already shows full.
// A failed load has been reported by the scene manager; the bar then stays where it was.
engine::Sequence LoadingScriptHandler::ShowProgress(
    std::shared_ptr<engine::SceneLoadOperation> load) {
  while (!load->is_done() && !load->failed()) {
    LoadingBar->set_fill_amount(std::clamp(load->progress() / 0.9f, 0.0f, 1.0f));
    co_await engine::next_frame();
  }
}

void LoadingScriptHandler::describe(engine::TypeBuilder<LoadingScriptHandler>& t) {
  t.field("LoadingBar", &LoadingScriptHandler::LoadingBar)
      .required()
      .field("LoadingProgress", &LoadingScriptHandler::LoadingProgress)
      .field("Wheel1", &LoadingScriptHandler::Wheel1)
      .field("Speed", &LoadingScriptHandler::Speed);
}

}  // namespace game
