// The runner's player bot on the kit's rig pilot: goto and face drive the player rig through
// W and the mouse, as a person at the desktop would.
#pragma once

#include <memory>

#include "apps/sim/runner.h"

namespace game_app {

std::unique_ptr<engine::sim::PlayerBot> make_player_bot(engine::World& world);

}  // namespace game_app
