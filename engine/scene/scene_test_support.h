// Test-only helpers of the scene tests: a temporary folder with files, the component and asset
// types the fixture scenes use, and a fixture that loads a scene the way the game's content is.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_loader.h"
#include "tests/support/temp_dir.h"

namespace scene_test {

using creak_test::TempDir;

// Lifecycle calls of the fixture components, "<object>.<callback>".
inline std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}

struct TestClip : engine::Asset {
  float duration = 0;
  static void describe(engine::TypeBuilder<TestClip>& t) {
    t.field("duration", &TestClip::duration);
  }
};

struct TestData : engine::Asset {
  int LevelCompleted = 0;
  std::string PlayerName;
  engine::Ref<TestClip> theme;
  static void describe(engine::TypeBuilder<TestData>& t) {
    t.field("LevelCompleted", &TestData::LevelCompleted)
        .field("PlayerName", &TestData::PlayerName)
        .field("theme", &TestData::theme);
  }
};

struct Door : engine::Behaviour {
  float speed = 1;
  engine::Ref<engine::GameObject> frame;
  engine::Ref<Door> twin;
  engine::Ref<TestClip> clip;
  engine::Ref<TestData> data;
  std::vector<std::string> names;
  std::vector<float> delays;
  int opened = 0;
  void Open() { ++opened; }
  void awake() override { calls().push_back(game_object().name() + ".awake"); }
  void on_destroy() override { calls().push_back(game_object().name() + ".on_destroy"); }
  static void describe(engine::TypeBuilder<Door>& t) {
    t.field("speed", &Door::speed)
        .field("frame", &Door::frame)
        .field("twin", &Door::twin)
        .field("clip", &Door::clip)
        .field("data", &Door::data)
        .field("names", &Door::names)
        .parallel("timing")
        .field("delays", &Door::delays)
        .parallel("timing")
        .method("Open", &Door::Open);
  }
};

struct Lock : engine::Behaviour {
  engine::Ref<Door> door;
  static void describe(engine::TypeBuilder<Lock>& t) { t.field("door", &Lock::door).required(); }
};

// Survives scene changes, as a game manager does.
struct Keeper : engine::Behaviour {
  void awake() override { game_object().world().dont_destroy_on_load(game_object()); }
  static void describe(engine::TypeBuilder<Keeper>&) {}
};

inline void register_types() {
  auto& r = engine::types();
  r.add<TestClip>("TestClip");
  r.add<TestData>("TestData");
  r.add<Door>("Door");
  r.add<Lock>("Lock");
  r.add<Keeper>("Keeper");
  engine::set_asset_prefix("TestClip", "clip");
}

inline std::vector<std::string> texts(const std::vector<engine::LoadProblem>& problems) {
  std::vector<std::string> out;
  for (auto& p : problems) out.push_back(p.text());
  return out;
}

// The shared assets under assets/ and the scene s.json of a temporary folder, read into a world.
// Modules that add component or asset types test their scene data on it.
class SceneDataTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) { dir_.write(name, text); }
  // Texts of every problem found; the scene is activated only when it staged without any.
  std::vector<std::string> load() {
    std::vector<engine::LoadProblem> problems;
    engine::load_shared_assets(dir_.path() / "assets", dir_.path(), world_.assets(), problems);
    engine::SceneLoader loader(world_, {"S", 0, dir_.path() / "s.json", dir_.path()});
    loader.step();
    for (auto& p : loader.problems()) problems.push_back(p);
    if (loader.ok()) {
      engine::World::Batch batch(world_);
      loader.activate();
    }
    return texts(problems);
  }

  TempDir dir_;
  engine::World world_;
};

}  // namespace scene_test
