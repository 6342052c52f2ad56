// creak-sim: the headless runner. Loads the build, runs frames at a fixed step and plays a
// scenario script; see apps/sim/README.md.
#include "apps/register_types.h"
#include "apps/sim/runner.h"

int main(int argc, char** argv) {
  engine::sim::Hooks hooks;
  hooks.register_types = register_all_types;
  return engine::sim::sim_main(argc, argv, hooks);
}
