// Loading a build into a world the way the game does, for tests that play real scenes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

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

// The object with the data id `id` in the loaded scenes; throws when there is none.
inline engine::GameObject& object_by_id(engine::World& world, const char* id) {
  engine::GameObject* go = engine::SceneManager::of(world).find_by_id(id);
  if (!go) throw std::runtime_error(std::string("no object with id ") + id);
  return *go;
}

// The `T` on the object with the data id `id`; throws when there is no such object or component.
template <class T>
T& component_by_id(engine::World& world, const char* id) {
  T* c = object_by_id(world, id).get_component<T>();
  if (!c) throw std::runtime_error(std::string("no such component on ") + id);
  return *c;
}

}  // namespace creak_test
