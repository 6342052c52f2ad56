// A scene file as the game loads it, with every component type of the game registered and the
// shipped project and shared assets in place: a scene either loads without problems and then
// runs its first frames, or is refused with problems and leaves the running scene as it was.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/register_types.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "fuzz/fuzz_support.h"

namespace {

fuzz::ScratchDir* scratch = nullptr;

constexpr std::string_view kRunning = R"({"objects": [{"id": "keeper", "name": "Keeper"}]})";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  register_all_types(engine::types());
  scratch = new fuzz::ScratchDir;
  std::filesystem::path content = fuzz::content_dir();
  std::string build = R"({"project": ")" + (content / "project.json").string() +
                      R"(", "assets": ")" + (content / "assets").string() +
                      R"(", "scenes": [{"name": "Running", "file": "running.json"},
                                       {"name": "Fuzz", "file": "fuzz.json"}]})";
  scratch->write("build.json", build);
  scratch->write("running.json", kRunning);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scratch->write("fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
  engine::World world(std::make_unique<engine::FixedStepClock>());
  engine::SceneManager& scenes = engine::SceneManager::of(world);
  FUZZ_CHECK(scenes.open_build(scratch->path() / "build.json").empty(), "the shipped build");
  FUZZ_CHECK(scenes.load_scene_now("Running"), "the running scene");

  const bool loaded = scenes.load_scene_now("Fuzz");
  FUZZ_CHECK(loaded == scenes.last_problems().empty(), "a load's result and its problems");
  if (!loaded) {
    FUZZ_CHECK(world.active_scene().name() == "Running",
               "a refused scene replaced the running one");
    FUZZ_CHECK(scenes.find_by_id("keeper") != nullptr,
               "a refused scene took the running one's objects");
    return 0;
  }
  FUZZ_CHECK(world.active_scene().name() == "Fuzz", "a loaded scene is not the active one");
  world.run_frames(3);
  return 0;
}
