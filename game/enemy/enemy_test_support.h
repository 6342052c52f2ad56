// Test fixture of the enemy tests: a world at 60 frames a second with the small fixture build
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
#include "game/enemy/register_types.h"
#include "game/gameplay_ui/register_types.h"
#include "kit/register_types.h"
#include "tests/support/build_loader.h"
#include "tests/support/source_tree.h"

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
  r.add<engine::Transform>("Transform");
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
    world_ = std::make_unique<engine::World>(std::make_unique<engine::FixedStepClock>(1.0 / 60));
    creak_test::load_build(*world_, source_dir() / "game" / "enemy" / "testdata" / "build.json");
  }
  void TearDown() override { world_.reset(); }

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

  engine::GameObject& object(const char* id) {
    engine::GameObject* go = scenes().find_by_id(id);
    if (!go) throw std::runtime_error(std::string("no object with id ") + id);
    return *go;
  }
  template <class T>
  T& component(const char* id) {
    T* c = object(id).get_component<T>();
    if (!c) throw std::runtime_error(std::string("no such component on ") + id);
    return *c;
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

  engine::NullAudioDevice& audio() { return *world_->system<engine::AudioSystem>().null_device(); }
  int played(const char* clip, engine::AudioEventKind kind = engine::AudioEventKind::OneShot) {
    int n = 0;
    for (const auto& e : audio().events()) n += e.kind == kind && e.clip == clip;
    return n;
  }

  engine::log::Capture log_;
  std::unique_ptr<engine::World> world_;
};

}  // namespace game::enemy_test
