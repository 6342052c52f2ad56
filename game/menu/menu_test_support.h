// Test fixture of the menu's tests: a world with the real build open (every type its menu
// scenes use registered), in-memory stored settings, the embedded back end over ":memory:",
// house ads recorded instead of drawn, and links recorded instead of opened.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/register_types.h"
#include "engine/app/app.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register_types.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/register_types.h"
#include "engine/scene/scene_manager.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/register_types.h"
#include "game/ads/monetization_manager.h"
#include "game/ads/register_types.h"
#include "game/core/audio_clips_source.h"
#include "game/core/game_manager.h"
#include "game/core/register_types.h"
#include "game/core/sound_manager.h"
#include "game/menu/main_menu_handler.h"
#include "game/menu/register_types.h"
#include "game/online/leaderboard_manager.h"
#include "game/online/main_menu_link.h"
#include "game/online/online_services.h"
#include "game/online/play_fab_manager.h"
#include "game/online/register_types.h"
#include "sdk/ads/networks.h"
#include "sdk/ads/presenter.h"
#include "sdk/backend/embedded_backend.h"

namespace game::menu_test {

inline std::filesystem::path source_dir() {
  const char* root = std::getenv("CREAK_SOURCE_DIR");
  return root ? root : ".";
}

inline std::filesystem::path fresh_dir() {
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         ("creak_menu_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
}

class MenuFixture : public ::testing::Test {
 protected:
  MenuFixture()
      : data_dir_(fresh_dir()),
        device_(data_dir_),
        services_(std::make_unique<sdk::backend::EmbeddedBackend>(
                      service::Config{":memory:", {game_title("CREAK")}, {}}),
                  device_) {}

  ~MenuFixture() override {
    std::error_code ignored;
    std::filesystem::remove_all(data_dir_, ignored);
  }

  void SetUp() override {
    engine::ui::register_types(engine::types());
    engine::audio::register_types(engine::types());
    engine::animation::register_types(engine::types());
    engine::render::register_types(engine::types());
    core::register_types(engine::types());
    ads::register_types(engine::types());
    online::register_types(engine::types());
    menu::register_types(engine::types());
    forget_registrations();
    engine::set_settings(&store_);
    set_online_services(&services_);
    engine::app::set_url_opener(opener_);

    world_ = std::make_unique<engine::World>();
    for (const auto& p : scenes().open_build(source_dir() / "content" / "build.json"))
      ADD_FAILURE() << p.text();
    auto config =
        sdk::ads::HouseAdConfig::load((source_dir() / "content/ads/house_ads.json").string());
    ASSERT_TRUE(config.has_value());
    ads_ = &dynamic_cast<sdk::ads::RecordingPresenter&>(
        sdk::ads::install_house_networks(*world_, *config).presenter());
  }

  void TearDown() override {
    world_.reset();  // everything in it goes before the services it used
    forget_registrations();
    engine::app::set_url_opener(nullptr);
    set_online_services(nullptr);
    engine::set_settings(nullptr);
  }

  // The statics that outlive a world.
  static void forget_registrations() {
    MainMenuHandler::Instance = nullptr;
    GameManager::Instance = nullptr;
    AudioClipsSource::Instance = nullptr;
    MonetizationManager::instance = nullptr;
    PlayFabManager::Instance = nullptr;
    LeaderboardManager::Instance = nullptr;
    set_main_menu(nullptr);
    Singleton<SoundManager>::reset_for_tests();
  }

  engine::World& world() { return *world_; }
  engine::SceneManager& scenes() { return engine::SceneManager::of(*world_); }

  // Loads a scene of the build now and runs its first frame (its start() calls).
  void enter(const char* scene) {
    ASSERT_TRUE(scenes().load_scene_now(scene)) << scene;
    world_->frame();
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

  void run(double seconds) { world_->run_for(seconds); }

  // Runs frames until the back end has answered everything asked so far and the answers have
  // been handled.
  void settle() {
    auto& backend = dynamic_cast<sdk::backend::EmbeddedBackend&>(services_.transport());
    for (int i = 0; i < 200; ++i) {
      world_->frame();
      backend.wait_idle();
      if (services_.pending() == 0) return;
    }
    FAIL() << "the back-end traffic did not settle";
  }

  engine::NullAudioDevice& audio() { return *world_->system<engine::AudioSystem>().null_device(); }
  // Clicks played on the effects channel so far.
  int clicks() {
    int n = 0;
    for (const auto& e : audio().events())
      n += e.kind == engine::AudioEventKind::OneShot && e.clip == "GenericButtonClip";
    return n;
  }
  engine::AudioSource& channel(const char* label) {
    for (engine::AudioSource* s : world_->system<engine::AudioSystem>().sources())
      if (s->label() == label) return *s;
    throw std::runtime_error(std::string("no audio source ") + label);
  }

  const std::vector<std::string>& opened() const { return opener_->opened; }

  std::filesystem::path data_dir_;
  sdk::device::Device device_;
  OnlineServices services_;
  engine::SettingsStore store_;
  std::shared_ptr<engine::app::RecordingUrlOpener> opener_ =
      std::make_shared<engine::app::RecordingUrlOpener>();
  std::unique_ptr<engine::World> world_;
  sdk::ads::RecordingPresenter* ads_ = nullptr;
};

}  // namespace game::menu_test
