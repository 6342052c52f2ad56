/*
 * Decides which ad networks the game talks to. Two shared pointers, kept for the whole process,
 * hold the installed networks; networks() checks each on its own and turns to the current world's
 * house ads for one that is null. Installing the house networks clears both pointers and
 * configures the world's house ads; when given a content file, it first lays the stored settings
 * over the file's values. ScopedNetworks swaps the two pointers and later puts the earlier ones
 * back.
 */
#include "sdk/ads/networks.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <variant>

#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "sdk/ads/ui_presenter.h"

namespace sdk::ads {
namespace {

struct Installed {
  std::shared_ptr<FirstNetwork> first;
  std::shared_ptr<TesselNetwork> tessel;
};

Installed& installed() {
  static Installed value;
  return value;
}

HouseAds& current_house() {
  engine::World* world = engine::World::current();
  if (!world) throw std::logic_error("the house ad networks need a running world");
  return house_ads(*world);
}

}  // namespace

std::string_view position_name(AdPosition position) {
  switch (position) {
    case AdPosition::Top:
      return "top";
    case AdPosition::Bottom:
      return "bottom";
    case AdPosition::TopLeft:
      return "top-left";
    case AdPosition::TopRight:
      return "top-right";
    case AdPosition::BottomLeft:
      return "bottom-left";
    case AdPosition::BottomRight:
      return "bottom-right";
    case AdPosition::Center:
      return "center";
  }
  return "bottom";
}

std::string_view result_name(ShowResult result) {
  switch (result) {
    case ShowResult::Failed:
      return "failed";
    case ShowResult::Skipped:
      return "skipped";
    case ShowResult::Finished:
      return "finished";
  }
  return "failed";
}

// The result holds plain references and owns nothing, so ask again after an install or a removal:
// dropping the last shared pointer destroys the network behind it.
Networks networks() {
  Installed& i = installed();
  FirstNetwork* first = i.first.get();
  TesselNetwork* tessel = i.tessel.get();
  // The world is looked up only for a missing network, so with both installed this works without
  // one.
  if (!first) first = &current_house().first();
  if (!tessel) tessel = &current_house().tessel();
  return Networks{*first, *tessel};
}

void install_networks(std::shared_ptr<FirstNetwork> first, std::shared_ptr<TesselNetwork> tessel) {
  installed() = Installed{std::move(first), std::move(tessel)};
}

void remove_installed_networks() { installed() = Installed{}; }

// The earlier pointers are copied before the body replaces them. Nested scopes must end in reverse
// order, or an older pair comes back too early.
ScopedNetworks::ScopedNetworks(std::shared_ptr<FirstNetwork> first,
                               std::shared_ptr<TesselNetwork> tessel)
    : previous_first_(installed().first), previous_tessel_(installed().tessel) {
  install_networks(std::move(first), std::move(tessel));
}

ScopedNetworks::~ScopedNetworks() {
  install_networks(std::move(previous_first_), std::move(previous_tessel_));
}

HouseAds& install_house_networks(engine::World& world, HouseAdConfig config) {
  // An installed network would otherwise still win over the house in networks().
  remove_installed_networks();
  HouseAds& house = house_ads(world);
  house.configure(std::move(config));
  return house;
}

HouseAds& install_house_networks(engine::World& world, const std::filesystem::path& content_file,
                                 const engine::SettingsStore& settings) {
  std::string error;
  auto config = HouseAdConfig::load(content_file.string(), &error);
  if (!config) {
    engine::log::error("House ads: " + error);
    // A default configuration takes the place of the failed one, so the overrides and the
    // presenter below are still set up.
    config.emplace();
  }
  // Copied before the overrides go in, so follow_settings gets the content's own values and not
  // ones already overridden.
  HouseAdConfig base = *config;
  config->apply_overrides(settings_lookup(settings));
  HouseAds& house = install_house_networks(world, std::move(*config));
  house.follow_settings(settings, std::move(base));
  house.set_presenter(std::make_unique<UiPresenter>(world));
  return house;
}

// The returned function keeps a reference to the settings, which must outlive it, and reads the
// current value at each call.
HouseAdConfig::Lookup settings_lookup(const engine::SettingsStore& settings) {
  return [&settings](std::string_view key) -> std::optional<double> {
    auto it = settings.values().find(key);
    if (it == settings.values().end()) return std::nullopt;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    const std::string& text = std::get<std::string>(it->second);
    return engine::parse_number(text);
  };
}

}  // namespace sdk::ads
