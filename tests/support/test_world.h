// A world for tests with nothing real behind it: stored settings that live in memory, links
// recorded instead of opened, and the audio system's null device, which keeps time and records
// what played. The world goes before the settings and the opener it used.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/url_opener.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/world.h"
#include "engine/settings/settings_store.h"

namespace creak_test {

class TestWorld {
 public:
  TestWorld() {
    engine::set_settings(&settings_);
    engine::app::set_url_opener(opener_);
    world_ = std::make_unique<engine::World>();
  }
  ~TestWorld() {
    world_.reset();
    engine::app::set_url_opener(nullptr);
    engine::set_settings(nullptr);
  }
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  engine::World& world() { return *world_; }
  engine::World& operator*() { return *world_; }
  engine::World* operator->() { return world_.get(); }
  // Ends the world now (its objects' on_destroy run), before what the test made around it.
  void end() { world_.reset(); }
  // A new world over the same stored settings: the next run of the game.
  engine::World& restart() {
    world_.reset();
    world_ = std::make_unique<engine::World>();
    return *world_;
  }

  engine::SettingsStore& settings() { return settings_; }
  // The links the game asked to open, in order.
  const std::vector<std::string>& opened() const { return opener_->opened; }
  engine::NullAudioDevice& audio() { return *world_->system<engine::AudioSystem>().null_device(); }

 private:
  engine::SettingsStore settings_;
  std::shared_ptr<engine::app::RecordingUrlOpener> opener_ =
      std::make_shared<engine::app::RecordingUrlOpener>();
  std::unique_ptr<engine::World> world_;
};

}  // namespace creak_test
