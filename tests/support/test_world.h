// A world for tests with nothing real behind it: stored settings that live in memory, links
// recorded instead of opened, and the audio system's null device, which keeps time and records
// what played. Frames are a fixed step (1/60 s unless given). The world goes before the settings
// and the opener it used.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/url_opener.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/settings/settings_store.h"

namespace creak_test {

class TestWorld {
 public:
  explicit TestWorld(double frame_seconds = 1.0 / 60) : frame_seconds_(frame_seconds) {
    engine::set_settings(&settings_);
    engine::app::set_url_opener(opener_);
    world_ = make_world();
  }
  ~TestWorld() {
    world_.reset();
    engine::app::set_url_opener(nullptr);
    engine::set_settings(nullptr);
  }
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  engine::World& world() { return *world_; }
  const engine::World& world() const { return *world_; }
  engine::World& operator*() { return *world_; }
  engine::World* operator->() { return world_.get(); }
  const engine::World* operator->() const { return world_.get(); }
  // Ends the world now (its objects' on_destroy run), before what the test made around it.
  void end() { world_.reset(); }
  // A new world over the same stored settings: the next run of the game.
  engine::World& restart() {
    world_.reset();
    world_ = make_world();
    return *world_;
  }

  engine::SettingsStore& settings() { return settings_; }
  // The links the game asked to open, in order.
  const std::vector<std::string>& opened() const { return opener_->opened; }
  engine::NullAudioDevice& audio() { return *world_->system<engine::AudioSystem>().null_device(); }
  // How often `clip` was played as `kind` (a one-shot unless given) so far.
  int played(std::string_view clip, engine::AudioEventKind kind = engine::AudioEventKind::OneShot) {
    int n = 0;
    for (const engine::AudioEvent& e : audio().events()) n += e.kind == kind && e.clip == clip;
    return n;
  }

 private:
  std::unique_ptr<engine::World> make_world() const {
    return std::make_unique<engine::World>(
        std::make_unique<engine::FixedStepClock>(frame_seconds_));
  }

  double frame_seconds_;
  engine::SettingsStore settings_;
  std::shared_ptr<engine::app::RecordingUrlOpener> opener_ =
      std::make_shared<engine::app::RecordingUrlOpener>();
  std::unique_ptr<engine::World> world_;
};

}  // namespace creak_test
