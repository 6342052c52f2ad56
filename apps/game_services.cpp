#include "apps/game_services.h"

#include <cstdlib>

#include "apps/player_bot.h"
#include "apps/register_types.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/core/game_manager.h"
#include "game/online/online_services.h"
#include "sdk/ads/networks.h"
#include "sdk/backend/embedded_backend.h"
#include "sdk/backend/http_backend.h"
#include "sdk/device/device.h"

namespace game_app {

// A creak-server to use instead of the embedded back end: CREAK_BACKEND_URL (which
// `creak --backend URL` sets), else the stored setting "backend.url"; empty for none.
std::string backend_url() {
  const char* env = std::getenv("CREAK_BACKEND_URL");
  if (env && *env) return env;
  return engine::settings().get_string("backend.url");
}

std::string title_id() {
  const char* env = std::getenv("CREAK_TITLE_ID");
  return env && *env ? env : "CREAK";
}

struct GameServices::State {
  std::unique_ptr<sdk::device::Device> device;
  std::unique_ptr<game::OnlineServices> online;
};

GameServices::GameServices(engine::World& world, const std::filesystem::path& data_dir,
                           const std::filesystem::path& content_dir)
    : state_(std::make_unique<State>()) {
  try {
    state_->device = std::make_unique<sdk::device::Device>(data_dir);
    if (std::string url = backend_url(); !url.empty()) {
      state_->online = std::make_unique<game::OnlineServices>(
          std::make_unique<sdk::backend::HttpBackend>(url), *state_->device);
      engine::log::info("The back end is " + url);
    } else {
      service::Config config{
          sdk::backend::EmbeddedBackend::database_in(data_dir), {game::game_title(title_id())}, {}};
      state_->online = std::make_unique<game::OnlineServices>(
          std::make_unique<sdk::backend::EmbeddedBackend>(std::move(config)), *state_->device);
      // The embedded back end answers every call by the next frame, so that a scripted run
      // repeats frame for frame.
      state_->online->set_settle_each_frame(true);
    }
    game::set_online_services(state_->online.get());
  } catch (const std::exception& e) {
    // The game plays on without its online profile; progress is still stored on the device.
    engine::log::error(std::string("The back end could not be started: ") + e.what());
  }
  sdk::ads::install_house_networks(world, content_dir / "ads" / "house_ads.json",
                                   engine::settings());
}

GameServices::~GameServices() {
  if (state_->online) game::set_online_services(nullptr);
}

void UiInputDriver::pointer(bool down, engine::Vec2 pixels) {
  world_.system<engine::Input>().inject_pointer(down, pixels);
}

void UiInputDriver::key(std::string_view name, bool down) {
  world_.system<engine::Input>().inject_key(name, down);
}

bool UiInputDriver::has_button(const engine::GameObject& object) const {
  return engine::has_control(object);
}

bool UiInputDriver::click_point(const engine::GameObject& object, engine::Vec2& pixels,
                                std::string& why_not) {
  return engine::click_point(world_, object, pixels, why_not);
}

// The way a player reaches a level: the first scene, the main menu with its profile and ads,
// Play (closing the interstitial it may show), level selection, then what a level button does.
std::string play_level(engine::sim::Runner& runner, int level) {
  engine::World& world = runner.world();
  auto in_scene = [&](const char* name) { return world.active_scene().name() == name; };
  engine::sim::Command start;
  start.kind = engine::sim::Command::Kind::Start;
  runner.execute(start);
  if (!runner.run_until([&] { return in_scene("MainMenu"); }, 30))
    return "play: the main menu did not open";
  // The profile logs in and the ads load before a player finds the button.
  world.run_for(3);
  runner.click("PlayButton");
  auto shown = [&](const char* name) {
    engine::GameObject* object = world.find(name);
    return object && object->active_in_hierarchy();
  };
  if (!runner.run_until(
          [&] {
            if (shown("Close")) runner.click("Close");
            return in_scene("LevelSelection");
          },
          30))
    return "play: level selection did not open";
  world.run_for(0.5);
  if (!game::GameManager::Instance) return "play: there is no game manager";
  game::GameManager::Instance->SelectedLevel = level;
  game::GameManager::Instance->ChangeScene("Loading");
  if (!runner.run_until([&] { return in_scene("GamePlay"); }, 60))
    return "play: the gameplay scene did not open";
  world.frame();
  return {};
}

engine::sim::Hooks game_hooks() {
  engine::sim::Hooks hooks;
  hooks.register_types = register_all_types;
  hooks.start_services = [](engine::World& world, const std::filesystem::path& data_dir,
                            const std::filesystem::path& build) -> std::shared_ptr<void> {
    return std::make_shared<GameServices>(world, data_dir, build.parent_path());
  };
  hooks.make_input_driver = [](engine::World& world) -> std::unique_ptr<engine::app::InputDriver> {
    return std::make_unique<UiInputDriver>(world);
  };
  hooks.play = play_level;
  hooks.make_player_bot = make_player_bot;
  return hooks;
}

}  // namespace game_app
