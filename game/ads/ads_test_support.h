// Test-only stand-ins around the ad manager, shared by its own tests and the headless ad-flow
// fixture: the main menu's ad calls, a component that listens for rewards, and the house
// networks drawn on a presenter that records what is on screen.
#pragma once

#include <memory>
#include <utility>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"
#include "game/ads/monetization_manager.h"
#include "game/ads/register_types.h"
#include "sdk/ads/networks.h"
#include "sdk/ads/presenter.h"

namespace game::ads_test {

// The main menu's ad calls before its first frame.
class MenuStandIn : public engine::Behaviour {
 public:
  void start() override {
    MonetizationManager::instance->showBannerAd();
    MonetizationManager::instance->ShowBigBannerAd();
    MonetizationManager::instance->LoadInterstitial();
    MonetizationManager::instance->LoadRewardedVideoAD();
  }
  static void describe(engine::TypeBuilder<MenuStandIn>&) {}
};

// A component beside the manager that wants to hear about rewards.
class RewardListener : public engine::Behaviour {
 public:
  int calls = 0;
  void RewardedVideoComplete() { ++calls; }
  static void describe(engine::TypeBuilder<RewardListener>& t) {
    t.method("RewardedVideoComplete", &RewardListener::RewardedVideoComplete);
  }
};

// The ad manager's types and both stand-ins, in the process-wide registry, once.
inline void register_types_once() {
  static bool done = [] {
    ads::register_types(engine::types());
    engine::types().add<MenuStandIn>("MenuStandIn");
    engine::types().add<RewardListener>("RewardListener");
    return true;
  }();
  (void)done;
}

// The house networks with `config`, drawn on a recording presenter the test reads.
inline sdk::ads::RecordingPresenter& install_recorded_house_ads(engine::World& world,
                                                                sdk::ads::HouseAdConfig config) {
  auto& house = sdk::ads::install_house_networks(world, std::move(config));
  auto presenter = std::make_unique<sdk::ads::RecordingPresenter>();
  sdk::ads::RecordingPresenter& recording = *presenter;
  house.set_presenter(std::move(presenter));
  return recording;
}

}  // namespace game::ads_test
