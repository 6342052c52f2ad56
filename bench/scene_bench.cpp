// Scene loading: reading, building and validating a scene of 5,000 objects from its JSON file
// (goal: under 50 ms), and the same followed by activation in place of the previous scene; and
// the loading path of a house (colliders, renderers and a nav mesh surface) as the loading
// scene runs it, in the background over frames, with the longest of those frames (goal: 8 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/register_types.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register_types.h"
#include "engine/render/register_types.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/temp_dir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct BenchDoor : Behaviour {
  float speed = 1;
  bool open = false;
  std::string label;
  Vec3 offset;
  Ref<GameObject> target;
  Ref<BenchDoor> twin;
  std::vector<float> delays;
  static void describe(TypeBuilder<BenchDoor>& t) {
    t.field("speed", &BenchDoor::speed)
        .field("open", &BenchDoor::open)
        .field("label", &BenchDoor::label)
        .field("offset", &BenchDoor::offset)
        .field("target", &BenchDoor::target)
        .field("twin", &BenchDoor::twin)
        .field("delays", &BenchDoor::delays);
  }
};

constexpr int kRooms = 50;
constexpr int kPerRoom = 99;  // 50 rooms of 1 + 99 objects: 5,000 objects

// Rooms of objects; every other object carries a component with references into its room.
std::string make_scene() {
  std::ostringstream s;
  s << "{\"objects\": [";
  for (int r = 0; r < kRooms; ++r) {
    if (r) s << ",";
    s << "{\"id\": \"room" << r << "\", \"name\": \"Room " << r
      << "\", \"transform\": {\"position\": [" << r * 10 << ", 0, 0]}, \"children\": [";
    for (int i = 0; i < kPerRoom; ++i) {
      if (i) s << ",";
      s << "{\"id\": \"o" << r << "_" << i << "\", \"name\": \"Object " << i
        << "\", \"transform\": {\"position\": [" << i << ", 1, 2], \"rotation\": [0, " << i
        << ", 0]}";
      if (i % 2 == 0)
        s << ", \"components\": [{\"type\": \"BenchDoor\", \"speed\": " << i * 0.5
          << ", \"label\": \"door " << i << "\", \"offset\": [1, 2, 3], \"target\": \"@room" << r
          << "\", \"twin\": \"@o" << r << "_" << (i + 2) % kPerRoom / 2 * 2
          << ":BenchDoor\", \"delays\": [0.1, 0.2, 0.3]}]";
      s << "}";
    }
    s << "]}";
  }
  s << "]}";
  return s.str();
}

// A house of 16 rooms: walls and a ceiling per room, 27 pieces of furniture each with a box
// collider and a renderer, 12 trigger zones, and a nav mesh surface over it all.
std::string make_house() {
  std::ostringstream s;
  s << "{\"objects\": [{\"name\": \"Floor\", \"transform\": {\"position\": [16, -0.5, 16]}, "
       "\"components\": [{\"type\": \"BoxCollider\", \"size\": [32, 1, 32]}, "
       "{\"type\": \"MeshRenderer\", \"mesh\": \"Box\"}]}";
  s << ", {\"name\": \"Nav\", \"components\": [{\"type\": \"NavMeshSurface\", "
       "\"agent_radius\": 0.35}]}";
  const char* walls[] = {"[2, 1.5, 0], \"size\": [4, 3, 0.2]", "[7, 1.5, 0], \"size\": [2, 3, 0.2]",
                         "[0, 1.5, 2], \"size\": [0.2, 3, 4]", "[0, 1.5, 7], \"size\": [0.2, 3, 2]",
                         "[4, 3.1, 4], \"size\": [8, 0.2, 8]"};
  for (int r = 0; r < 16; ++r) {
    s << ", {\"name\": \"Room\", \"transform\": {\"position\": [" << (r % 4) * 8 << ", 0, "
      << (r / 4) * 8 << "]}, \"children\": [";
    for (int w = 0; w < 5; ++w) {
      std::string wall = walls[w];
      std::size_t cut = wall.find(']');
      s << (w ? ", " : "")
        << "{\"name\": \"Wall\", \"transform\": {\"position\": " << wall.substr(0, cut + 1)
        << "}, \"components\": [{\"type\": \"BoxCollider\"" << wall.substr(cut + 1)
        << "}, {\"type\": \"MeshRenderer\", \"mesh\": \"Box\"}]}";
    }
    for (int i = 0; i < 27; ++i) {
      float along = 0.8f + 0.25f * static_cast<float>(i);
      s << ", {\"name\": \"Furniture\", \"transform\": {\"position\": [" << (i % 2 ? along : 0.6f)
        << ", 0.5, " << (i % 2 ? 0.6f : along) << "], \"rotation\": [0, " << i * 7
        << ", 0]}, \"components\": [{\"type\": \"BoxCollider\", \"size\": [0.4, 1, 0.4]}, "
        << "{\"type\": \"MeshRenderer\", \"mesh\": \"Box\"}]}";
    }
    s << "]}";
  }
  for (int z = 0; z < 12; ++z) {
    s << ", {\"name\": \"Zone\", \"transform\": {\"position\": [" << 4 + 8 * (z % 4) << ", 1, "
      << 4 + 8 * (z / 4) << "]}, \"components\": [{\"type\": \"BoxCollider\", \"size\": [2, 2, 2], "
      << "\"is_trigger\": true}]}";
  }
  s << "]}";
  return s.str();
}

struct Fixture {
  Fixture() {
    types().add<BenchDoor>("BenchDoor");
    physics::register_types(types());
    nav::register_types(types());
    render::register_types(types());
    text = make_scene();
    std::ofstream(dir / "big.json") << text;
    std::ofstream(dir / "small.json") << "{\"objects\": [{\"name\": \"Small\"}]}";
    std::ofstream(dir / "house.json") << make_house();
    std::ofstream(dir / "build.json")
        << R"({"scenes": [{"name": "Big", "file": "big.json"}, {"name": "Small", "file": "small.json"}, {"name": "House", "file": "house.json"}]})";
  }
  const creak_test::TempDir temp{"creak-scene-bench"};
  const fs::path dir = temp.path();
  std::string text;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ParseSceneJson(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSceneJson)->Unit(benchmark::kMillisecond);

void BM_LoadAndValidateScene5000(benchmark::State& state) {
  Fixture& f = fixture();
  World world;
  for (auto _ : state) {
    SceneLoader loader(world, SceneSource{"Big", 0, f.dir / "big.json", f.dir});
    loader.step();
    if (!loader.ok()) state.SkipWithError(loader.problems().front().text().c_str());
    state.PauseTiming();
    loader.discard();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRooms * (kPerRoom + 1));
}
BENCHMARK(BM_LoadAndValidateScene5000)->Unit(benchmark::kMillisecond);

void BM_LoadAndActivateScene5000(benchmark::State& state) {
  Fixture& f = fixture();
  World world;
  SceneManager& manager = SceneManager::of(world);
  manager.open_build(f.dir / "build.json");
  for (auto _ : state) {
    if (!manager.load_scene_now("Big")) state.SkipWithError("the scene did not load");
    state.PauseTiming();
    manager.load_scene_now("Small");  // unloads the big one
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRooms * (kPerRoom + 1));
}
BENCHMARK(BM_LoadAndActivateScene5000)->Unit(benchmark::kMillisecond);

// The loading scene's way in: a background load at the default budget, one frame after
// another at 60 fps until the house is active and its nav mesh is in, as a loading screen
// runs it. The time is the whole path; longest_frame_ms is the worst single frame of it.
void BM_LoadHouseInTheBackground(benchmark::State& state) {
  Fixture& f = fixture();
  World world(std::make_unique<FixedStepClock>(1.0 / 60));
  SceneManager& manager = SceneManager::of(world);
  manager.open_build(f.dir / "build.json");
  manager.load_scene_now("Small");
  double longest = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto op = manager.load_scene_async("House");
    NavMeshSurface* surface = nullptr;
    for (int guard = 0; guard < 10000; ++guard) {
      auto start = std::chrono::steady_clock::now();
      world.frame();
      std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      longest = std::max(longest, took.count());
      ++frames;
      if (!op->is_done()) continue;
      if (!surface) {
        auto found = world.find_objects_of_type<NavMeshSurface>();
        if (found.empty()) break;
        surface = found.front();
      }
      // Asked only once no build runs, so the question never waits for one.
      if (!surface->is_bake_running() && surface->is_baked()) break;
    }
    if (op->failed() || !surface) state.SkipWithError("the house did not load");
    state.PauseTiming();
    manager.load_scene_now("Small");
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames"] = static_cast<double>(frames) /
                             static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_LoadHouseInTheBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
