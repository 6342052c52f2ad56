// What every app of the game sets up around the world: the device, the embedded back end with
// the online profile's services, the house ad networks, and the input driver that scripts use.
// creak-sim and the desktop window share it, so both run the same game.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "apps/sim/runner.h"
#include "engine/app/input_driver.h"
#include "engine/core/world.h"

namespace game_app {

// The back end's title for this build; scenes name it in PlayFabManager.TitleID. Overridden by
// the environment variable CREAK_TITLE_ID.
std::string title_id();

class GameServices {
 public:
  // `data_dir` holds the device id and the back end's database; `content_dir` is the folder
  // of build.json (house ads are read from its ads/ folder).
  GameServices(engine::World& world, const std::filesystem::path& data_dir,
               const std::filesystem::path& content_dir);
  ~GameServices();
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Presses reach controls through the UI's hit testing, as a player's would.
class UiInputDriver final : public engine::app::InputDriver {
 public:
  explicit UiInputDriver(engine::World& world) : world_(world) {}
  void pointer(bool down, engine::Vec2 pixels) override;
  void key(std::string_view name, bool down) override;
  bool has_button(const engine::GameObject& object) const override;
  bool click_point(const engine::GameObject& object, engine::Vec2& pixels,
                   std::string& why_not) override;

 private:
  engine::World& world_;
};

// What the game's apps plug into the runner: every type, these services, the UI input driver.
engine::sim::Hooks game_hooks();

}  // namespace game_app
