// Test fixture of the enemy tests: a test world at 60 frames a second with the small fixture build
// under testdata/ open (the game's own project, shared assets and characters), the log captured,
// and helpers to reach objects by data id and to read an animator's triggers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/register_types.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register_types.h"
#include "engine/core/log.h"
#include "engine/core/register_types.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/nav/register_types.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/register_types.h"
#include "engine/render/register_types.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/register_types.h"
#include "game/core/register_types.h"
#include "game/enemy/enemy_script.h"
#include "game/enemy/register_types.h"
#include "game/gameplay_ui/gameplay_test_support.h"
#include "game/gameplay_ui/register_types.h"
#include "kit/register_types.h"
#include "tests/support/build_loader.h"
#include "tests/support/source_tree.h"
#include "tests/support/test_world.h"

namespace game::enemy_test {

using creak_test::source_dir;

// Notes the objects switched off, in order, for tests of what a step hides and when.
inline std::vector<std::string>& switched_off() {
  static std::vector<std::string> names;
  return names;
}
struct OffProbe : engine::Behaviour {
  void on_disable() override { switched_off().push_back(game_object().name()); }
  static void describe(engine::TypeBuilder<OffProbe>&) {}
};

inline void register_types() {
  engine::TypeRegistry& r = engine::types();
  engine::core::register_types(r);
  engine::audio::register_types(r);
  engine::animation::register_types(r);
  engine::render::register_types(r);
  engine::ui::register_types(r);
  engine::physics::register_types(r);
  engine::nav::register_types(r);
  kit::register_types(r);
  core::register_types(r);
  gameplay_ui::register_types(r);
  enemy::register_types(r);
  r.add<OffProbe>("OffProbe");
}

class EnemyWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    register_types();
    switched_off().clear();
    creak_test::load_build(world_.restart(),
                           source_dir() / "game" / "enemy" / "testdata" / "build.json");
  }
  void TearDown() override { world_.end(); }

  engine::World& world() { return *world_; }
  engine::SceneManager& scenes() { return engine::SceneManager::of(*world_); }

  // Loads a fixture scene now; its first frame has not run yet.
  void load(const char* scene) {
    ASSERT_TRUE(scenes().load_scene_now(scene)) << scene << ": " << problems();
  }
  std::string problems() {
    std::string out;
    for (const auto& p : scenes().last_problems()) out += p.text() + "\n";
    return out;
  }

  engine::GameObject& object(const char* id) { return creak_test::object_by_id(world(), id); }
  template <class T>
  T& component(const char* id) {
    return creak_test::component_by_id<T>(world(), id);
  }

  void frame() { world_->frame(); }
  void frames(int n) { world_->run_frames(n); }

  // Names of the triggers an animator was given in the last frame run, oldest first.
  static std::vector<std::string> triggers_of_last_frame(const engine::Animator& a,
                                                         std::int64_t frame) {
    std::vector<std::string> out;
    for (const auto& t : a.triggers_set())
      if (t.frame == frame) out.push_back(t.name);
    return out;
  }
  std::int64_t frame_count() const { return world_->time().frame_count; }

  engine::NullAudioDevice& audio() { return world_.audio(); }
  int played(const char* clip, engine::AudioEventKind kind = engine::AudioEventKind::OneShot) {
    return world_.played(clip, kind);
  }

  engine::log::Capture log_;
  creak_test::TestWorld world_;
};

// The "Chase" fixture scene loaded: the clown on a bare floor with three "Way" posts, the player
// rig, the level orchestrator and the gameplay UI controller (switched off: only its result
// panels are wanted). The statics its objects set are forgotten before and after each test.
class ChaseWorld : public EnemyWorld {
 protected:
  void SetUp() override {
    EnemyWorld::SetUp();
    forget();
    load("Chase");
  }
  void TearDown() override {
    EnemyWorld::TearDown();
    forget();
  }
  static void forget() {
    EnemyScript::Instance = nullptr;
    gameplay_test::forget_gameplay_statics();
  }

  EnemyScript& clown() { return component<EnemyScript>("clown"); }
  engine::Vec3 at(const char* id) { return object(id).transform().position(); }
  void put(const char* id, engine::Vec3 p) { object(id).transform().set_position(p); }
};

}  // namespace game::enemy_test
