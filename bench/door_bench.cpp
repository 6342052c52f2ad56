// A door that opens or shuts switches the nav obstacle of its leaf, and the house's walkable
// area is baked again around it (from the next frame when it opens, once a shut leaf has come
// to rest). The bake runs on a worker thread; the frame only gathers the geometry for it. This
// measures both on each shipped house, with its doors as they stand at the start of the level,
// and counts the house's doors and obstacles.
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

// The awake house of level `level`'s gameplay scene, loaded into `world`; null when it fails.
engine::NavMeshSurface* load_house(engine::World& world, int level, benchmark::State& state) {
  static bool registered = false;
  if (!registered) {
    register_all_types(engine::types());
    registered = true;
  }
  world.make_current();
  auto& manager = world.create_object("GameManager").add_component<game::GameManager>();
  manager.SelectedLevel = level;
  engine::SceneManager& scenes = engine::SceneManager::of(world);
  auto problems = scenes.open_build(std::string(CREAK_SOURCE_DIR) + "/content/build.json");
  if (!problems.empty() || !scenes.load_scene_now("GamePlay")) {
    state.SkipWithError("the gameplay scene did not load");
    return nullptr;
  }
  world.frame();
  engine::NavMeshSurface* surface = nullptr;
  for (auto* s : world.find_objects_of_type<engine::NavMeshSurface>())
    if (s->is_active_and_enabled()) surface = s;
  if (!surface) state.SkipWithError("no house is awake");
  return surface;
}

// The whole bake, now done on a worker thread beside the frames.
void BM_DoorRebake_House(benchmark::State& state) {
  engine::World world{std::make_unique<engine::FixedStepClock>(1.0 / 60)};
  engine::NavMeshSurface* surface = load_house(world, static_cast<int>(state.range(0)), state);
  if (!surface) return;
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

// What the frame itself spends when a door changes: gathering the house's geometry for the
// worker.
void BM_DoorRebake_FramePart(benchmark::State& state) {
  engine::World world{std::make_unique<engine::FixedStepClock>(1.0 / 60)};
  engine::NavMeshSurface* surface = load_house(world, static_cast<int>(state.range(0)), state);
  if (!surface) return;
  for (auto _ : state) benchmark::DoNotOptimize(surface->collect_geometry());
}
BENCHMARK(BM_DoorRebake_FramePart)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
