// Loading a build into a world the way the game does, for tests that play real scenes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/source_tree.h"

namespace creak_test {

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
