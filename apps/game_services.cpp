#include "apps/game_services.h"

#include <cstdlib>

#include "apps/register_types.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/ui_system.h"
#include "game/online/online_services.h"
#include "sdk/ads/networks.h"
#include "sdk/backend/embedded_backend.h"
#include "sdk/device/device.h"

namespace game_app {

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
    service::Config config{
        sdk::backend::EmbeddedBackend::database_in(data_dir), {game::game_title(title_id())}, {}};
    state_->online = std::make_unique<game::OnlineServices>(
        std::make_unique<sdk::backend::EmbeddedBackend>(std::move(config)), *state_->device);
    // The embedded back end answers every call by the next frame, so that a scripted run
    // repeats frame for frame.
    state_->online->set_settle_each_frame(true);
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
  return hooks;
}

}  // namespace game_app
