// Where the tests find the source tree's content (the shipped build, its assets), and loading a
// build into a world the way the game does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

namespace creak_test {

// The source tree: CREAK_SOURCE_DIR (set on every test by the build), else the working folder.
inline std::filesystem::path source_dir() {
  const char* root = std::getenv("CREAK_SOURCE_DIR");
  return root ? root : ".";
}

// The shipped content folder (content/build.json and everything it names).
inline std::filesystem::path content_dir() { return source_dir() / "content"; }

// Opens the build `build_file` (default: the shipped one) in `world`'s scene manager; every
// problem the loader reports fails the running test. Returns the scene manager.
inline engine::SceneManager& load_build(engine::World& world,
                                        const std::filesystem::path& build_file = content_dir() /
                                                                                  "build.json") {
  engine::SceneManager& scenes = engine::SceneManager::of(world);
  for (const engine::LoadProblem& p : scenes.open_build(build_file)) ADD_FAILURE() << p.text();
  return scenes;
}

}  // namespace creak_test
