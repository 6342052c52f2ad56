// creak: the game in a desktop window. See apps/desktop/README.md.
#include "apps/desktop/desktop_app.h"
#include "apps/game_services.h"
#include "apps/register_types.h"

int main(int argc, char** argv) {
  engine::sim::Hooks hooks;
  hooks.register_types = register_all_types;
  hooks.start_services = [](engine::World& world, const std::filesystem::path& data_dir,
                            const std::filesystem::path& build) -> std::shared_ptr<void> {
    return std::make_shared<game_app::GameServices>(world, data_dir, build.parent_path());
  };
  hooks.make_input_driver = [](engine::World& world) -> std::unique_ptr<engine::app::InputDriver> {
    return std::make_unique<game_app::UiInputDriver>(world);
  };
  return platform::desktop_main(argc, argv, hooks);
}
