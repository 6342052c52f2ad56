/*
 * Keeps the first manager to wake as Instance, destroys the objects of later ones, and passes
 * scene changes to the world's SceneManager.
 */
#include "game/core/game_manager.h"

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

namespace game {

engine::Ref<GameManager> GameManager::Instance;

void GameManager::awake() {
  engine::World& world = game_object().world();
  // A Ref to a destroyed manager tests false, so the next one to wake can register.
  if (!Instance)
    Instance = this;
  else
    world.destroy(game_object());
  world.dont_destroy_on_load(game_object());
}

void GameManager::ChangeScene(std::string SceneName) {
  engine::SceneManager::of(game_object().world()).load_scene(SceneName);
}

void GameManager::describe(engine::TypeBuilder<GameManager>& t) {
  t.field("GData", &GameManager::GData)
      .field("SelectedLevel", &GameManager::SelectedLevel)
      .method("ChangeScene", &GameManager::ChangeScene);
}

}  // namespace game
