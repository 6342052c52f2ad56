// creak-sim: the headless runner. Loads the build, runs frames at a fixed step and plays a
// scenario script; see apps/sim/README.md.
#include "apps/game_services.h"
#include "apps/register_types.h"
#include "apps/sim/runner.h"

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
  return engine::sim::sim_main(argc, argv, hooks);
}
