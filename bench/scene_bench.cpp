// Scene loading: reading, building and validating a scene of 5,000 objects from its JSON file
// (goal: under 50 ms), and the same followed by activation in place of the previous scene.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"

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

struct Fixture {
  Fixture() {
    types().add<BenchDoor>("BenchDoor");
    std::string tmpl = (fs::temp_directory_path() / "creak-scene-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    text = make_scene();
    std::ofstream(dir / "big.json") << text;
    std::ofstream(dir / "small.json") << "{\"objects\": [{\"name\": \"Small\"}]}";
    std::ofstream(dir / "build.json")
        << R"({"scenes": [{"name": "Big", "file": "big.json"}, {"name": "Small", "file": "small.json"}]})";
  }
  ~Fixture() { fs::remove_all(dir); }
  fs::path dir;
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

}  // namespace
