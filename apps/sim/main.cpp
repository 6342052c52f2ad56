// creak-sim: the headless runner. Loads the build, runs frames at a fixed step and plays a
// scenario script; see apps/sim/README.md.
#include "apps/game_services.h"

int main(int argc, char** argv) {
  return engine::sim::sim_main(argc, argv, game_app::game_hooks());
}
