// A headless build for the ad flow: the ad manager in a small main-menu scene, the house
// networks drawn on their UI overlay, and the few stand-ins the scene needs (the menu's calls
// before its first frame, a probe that shows the manager's state in dumps, a driver that
// clicks real UI buttons) until the game's own menu and the app's start-up are wired in.
#pragma once

#include "apps/sim/runner.h"

namespace tests::ads {

engine::sim::Hooks fixture_hooks();

}  // namespace tests::ads
