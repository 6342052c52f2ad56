// Test fixture of the menu's tests: a test world (in-memory stored settings, links recorded
// instead of opened, the null audio device) with the shipped build open and every type its menu
// scenes use registered, the embedded back end over ":memory:", and house ads recorded instead
// of drawn.
#pragma once

#include <gtest/gtest.h>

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
#include "tests/support/build_loader.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_world.h"

namespace game::menu_test {

using creak_test::source_dir;

class MenuFixture : public ::testing::Test {
 protected:
  MenuFixture()
      : device_(data_dir_.path()),
        services_(std::make_unique<sdk::backend::EmbeddedBackend>(
                      sdk::backend::Config{":memory:", {game_title("CREAK")}, {}}),
                  device_) {}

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
    set_online_services(&services_);
    open_game();
  }

  void TearDown() override {
    world_.end();  // everything in it goes before the services it used
    forget_registrations();
    set_online_services(nullptr);
  }

  // The shipped build in a new world, with the house ads recorded instead of drawn; again after
  // a first run, it is the next start of the game over the same stored settings.
  void open_game() {
    forget_registrations();
    creak_test::load_build(world_.restart());
    auto config =
        sdk::ads::HouseAdConfig::load((creak_test::content_dir() / "ads/house_ads.json").string());
    ASSERT_TRUE(config.has_value());
    ads_ = &dynamic_cast<sdk::ads::RecordingPresenter&>(
        sdk::ads::install_house_networks(world(), *config).presenter());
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

  engine::World& world() { return world_.world(); }
  engine::SceneManager& scenes() { return engine::SceneManager::of(world()); }

  // Loads a scene of the build now and runs its first frame (its start() calls).
  void enter(const char* scene) {
    ASSERT_TRUE(scenes().load_scene_now(scene)) << scene;
    world().frame();
  }

  engine::GameObject& object(const char* id) { return creak_test::object_by_id(world(), id); }
  template <class T>
  T& component(const char* id) {
    return creak_test::component_by_id<T>(world(), id);
  }

  void run(double seconds) { world().run_for(seconds); }

  // Runs frames until the back end has answered everything asked so far and the answers have
  // been handled.
  void settle() {
    auto& backend = dynamic_cast<sdk::backend::EmbeddedBackend&>(services_.transport());
    for (int i = 0; i < 200; ++i) {
      world().frame();
      backend.wait_idle();
      if (services_.pending() == 0) return;
    }
    FAIL() << "the back-end traffic did not settle";
  }

  engine::NullAudioDevice& audio() { return world_.audio(); }
  // Clicks played on the effects channel so far.
  int clicks() { return world_.played("GenericButtonClip"); }
  engine::AudioSource& channel(const char* label) {
    for (engine::AudioSource* s : world().system<engine::AudioSystem>().sources())
      if (s->label() == label) return *s;
    throw std::runtime_error(std::string("no audio source ") + label);
  }

  const std::vector<std::string>& opened() const { return world_.opened(); }

  creak_test::TempDir data_dir_{"creak-menu-test"};
  sdk::device::Device device_;
  OnlineServices services_;
  creak_test::TestWorld world_;
  engine::SettingsStore& store_ = world_.settings();
  sdk::ads::RecordingPresenter* ads_ = nullptr;
};

}  // namespace game::menu_test
