// build.json and the project file it names, as the game opens them at start: every scene of an
// accepted build is found again by its name at its own index.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/world.h"
#include "engine/scene/content.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchDir dir;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The same bytes serve as build.json and as the project file it may name.
  dir.write("build.json", text);
  dir.write("project.json", text);
  engine::Build build;
  std::vector<engine::LoadProblem> problems;
  if (engine::read_build(dir.path() / "build.json", build, problems)) {
    engine::LayerTable layers;
    engine::read_project(dir.path() / "project.json", dir.path(), layers, problems);
  }
  for (std::size_t i = 0; i < build.scenes.size(); ++i) {
    int found = build.index_of(build.scenes[i].name);
    FUZZ_CHECK(found >= 0 && found <= static_cast<int>(i), build.scenes[i].name);
  }
  for (const auto& p : problems) FUZZ_CHECK(!p.message.empty(), p.text());
  return 0;
}
