// One frame of a shipped house's game logic, headless: the gameplay scene loaded for the manor
// (the house with the most objects), its enemies, interactables and the clown switched on by
// the orchestrator, and the player kept 10 units ahead of the clown so that it chases (running,
// re-aiming its agent) without ever catching. Each iteration is one whole engine frame: scripts,
// fixed steps with their triggers, agents, animators, tweens. Goal: under 0.33 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "apps/register_types.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "game/core/game_manager.h"
#include "game/core/game_play_handler.h"
#include "game/enemy/enemy_script.h"

namespace {

constexpr int kLargestHouse = 3;

struct ChasingHouse {
  engine::World world{std::make_unique<engine::FixedStepClock>(1.0 / 60)};
  engine::GameObject* clown = nullptr;
  engine::GameObject* player = nullptr;

  ChasingHouse() {
    register_all_types(engine::types());
    auto& scenes = engine::SceneManager::of(world);
    scenes.open_build(std::filesystem::path(CREAK_SOURCE_DIR) / "content" / "build.json");
    world.create_object("GameManager").add_component<game::GameManager>().SelectedLevel =
        kLargestHouse;
    scenes.load_scene_now("GamePlay");
    auto& handler = *game::GamePlayHandler::SharedInstance;
    player = handler.Player.get();
    const auto& record = handler.GameLevel[kLargestHouse - 1];
    player->transform().set_position(record.PlayerPos->position());
    player->set_active(true);
    handler.ActivateEnemy();
    handler.MakeInteractable();
    handler.SpecialEnemyActivation();
    clown = handler.SpecialEnemy.get();
    for (int i = 0; i < 120; ++i) step();  // bakes, wakes, starts the chase
  }

  // Keeps the player 10 units from the clown, inside its chase radius and outside its reach.
  void step() {
    engine::Vec3 c = clown->transform().position();
    player->transform().set_position({c.x, c.y, c.z - 10});
    world.frame();
  }
};

void BM_HouseFrameWithTheClownChasing(benchmark::State& state) {
  ChasingHouse house;
  auto* enemy = house.clown->get_component<game::EnemyScript>();
  for (auto _ : state) house.step();
  state.counters["chasing"] = enemy->currentState == game::EnemyStates::Chasing ? 1 : 0;
}
BENCHMARK(BM_HouseFrameWithTheClownChasing)->Unit(benchmark::kMicrosecond);

}  // namespace
