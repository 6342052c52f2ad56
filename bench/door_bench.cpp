// A door that opens or shuts switches the nav obstacle of its leaf, and the house's walkable
// area is baked again around it (once at once when it opens, once when a shut leaf comes to
// rest). This measures that bake on each shipped house, with its doors as they stand at the
// start of the level, and how many doors and obstacles the house has.
#include <benchmark/benchmark.h>

#include <string>

#include "apps/register_types.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/scene/scene_manager.h"
#include "game/core/game_manager.h"
#include "game/interaction/open_respective_door.h"

namespace {

void BM_DoorRebake_House(benchmark::State& state) {
  static bool registered = false;
  if (!registered) {
    register_all_types(engine::types());
    registered = true;
  }
  engine::World world{std::make_unique<engine::FixedStepClock>(1.0 / 60)};
  world.make_current();
  auto& manager = world.create_object("GameManager").add_component<game::GameManager>();
  manager.SelectedLevel = static_cast<int>(state.range(0));
  engine::SceneManager& scenes = engine::SceneManager::of(world);
  auto problems = scenes.open_build(std::string(CREAK_SOURCE_DIR) + "/content/build.json");
  if (!problems.empty() || !scenes.load_scene_now("GamePlay")) {
    state.SkipWithError("the gameplay scene did not load");
    return;
  }
  world.frame();
  engine::NavMeshSurface* surface = nullptr;
  for (auto* s : world.find_objects_of_type<engine::NavMeshSurface>())
    if (s->is_active_and_enabled()) surface = s;
  if (!surface) {
    state.SkipWithError("no house is awake");
    return;
  }
  for (auto _ : state) {
    surface->bake();
    benchmark::DoNotOptimize(surface->nav_mesh());
  }
  state.counters["doors"] =
      static_cast<double>(world.find_objects_of_type<game::OpenRespectiveDoor>().size());
  state.counters["obstacles"] =
      static_cast<double>(world.find_system<engine::NavObstacleSystem>()
                              ? world.find_system<engine::NavObstacleSystem>()->obstacles().size()
                              : 0);
}
BENCHMARK(BM_DoorRebake_House)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);

}  // namespace
