// Where the game gets its ad networks: the implementations installed for the process (a device
// SDK's, or a test's fakes), else the current world's house networks.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/world.h"
#include "engine/settings/settings_store.h"
#include "sdk/ads/first_network.h"
#include "sdk/ads/house_network.h"
#include "sdk/ads/tessel.h"

namespace sdk::ads {

struct Networks {
  FirstNetwork& first;
  TesselNetwork& tessel;
};

// A network not installed is served by the current world's house networks. Throws
// std::logic_error when that is needed and there is no current world.
Networks networks();

// Either may be null: that network falls back to the house one.
void install_networks(std::shared_ptr<FirstNetwork> first, std::shared_ptr<TesselNetwork> tessel);
void remove_installed_networks();

// Installs networks for one scope and puts back the earlier ones after it; for tests.
class ScopedNetworks {
 public:
  ScopedNetworks(std::shared_ptr<FirstNetwork> first, std::shared_ptr<TesselNetwork> tessel);
  ~ScopedNetworks();
  ScopedNetworks(const ScopedNetworks&) = delete;
  ScopedNetworks& operator=(const ScopedNetworks&) = delete;

 private:
  std::shared_ptr<FirstNetwork> previous_first_;
  std::shared_ptr<TesselNetwork> previous_tessel_;
};

// Serves both networks from the world's house ads with this configuration (and drops any
// installed networks).
HouseAds& install_house_networks(engine::World& world, HouseAdConfig config);

// The same with the house ads read from `content_file`, the overrides found in `settings`
// (see HouseAdConfig::apply_overrides), and the ads drawn on a UI overlay. A file that does not
// load is reported in the log and leaves the house without units, so that every load fails with its
// message.
HouseAds& install_house_networks(engine::World& world, const std::filesystem::path& content_file,
                                 const engine::SettingsStore& settings);

// Reads override values from stored settings: ints and floats as they are, strings that hold a
// number as that number; anything else counts as unset.
HouseAdConfig::Lookup settings_lookup(const engine::SettingsStore& settings);

}  // namespace sdk::ads
