// The runner with the game's types but nothing beside the world (no back end, no ads, no input
// driver; the player bot only): what the runner itself does, without the game's services in its
// output.
#include "apps/player_bot.h"
#include "apps/register_types.h"
#include "apps/sim/runner.h"

int main(int argc, char** argv) {
  engine::sim::Hooks hooks;
  hooks.register_types = register_all_types;
  hooks.make_player_bot = game_app::make_player_bot;
  return engine::sim::sim_main(argc, argv, hooks);
}
