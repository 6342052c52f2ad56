// creak-sim-ads: the headless runner over the ad fixture build, for running menu_ads.sim or
// other scripts by hand: creak-sim-ads --build tests/ads/fixture/build.json tests/ads/menu_ads.sim
#include "apps/sim/runner.h"
#include "tests/ads/ads_fixture.h"

int main(int argc, char** argv) {
  return engine::sim::sim_main(argc, argv, tests::ads::fixture_hooks());
}
