// The runner with the game's types but nothing beside the world (no back end, no ads, no input
// driver): what the runner itself does, without the game's services in its output.
#include "apps/register_types.h"
#include "apps/sim/runner.h"

int main(int argc, char** argv) {
  engine::sim::Hooks hooks;
  hooks.register_types = register_all_types;
  return engine::sim::sim_main(argc, argv, hooks);
}
