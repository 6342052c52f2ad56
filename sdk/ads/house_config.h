// What the house network serves and how it behaves: its ad units and Tessel placements, the
// creatives (read from content), and per-network fill rate and load latency, which stored
// settings may override so that a test or a scripted run can make a network never fill.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "sdk/ads/ad_event.h"

namespace sdk::ads {

enum class AdFormat { Banner, Interstitial, Rewarded };

std::string_view format_name(AdFormat format);
std::optional<AdFormat> parse_format(std::string_view name);

// One house ad. Banners show the image (a sprite key, may be empty) beside the title and text;
// full-screen ads fill the screen with them. Rewarded ones run for `seconds` of real time.
struct Creative {
  std::string id;
  AdFormat format = AdFormat::Banner;
  std::string title;
  std::string text;
  std::string image;
  std::string link;  // opened when the ad is tapped; empty: the ad is not clickable
  engine::Color background{0.1f, 0.1f, 0.12f, 1};
  engine::Color foreground = engine::Color::white();
  double seconds = 5;
};

// An ad unit of the first network or a placement of Tessel.
struct AdUnit {
  std::string id;
  AdFormat format = AdFormat::Banner;
  Reward reward;  // rewarded units
};

struct NetworkBehaviour {
  double fill = 1;       // chance that a load is answered with an ad, 0..1
  double latency = 0.5;  // seconds of real time from a load to its answer
  double retry = 5;      // Tessel: seconds before a placement that got no fill tries again
};

struct HouseAdConfig {
  std::uint32_t seed = 1;
  NetworkBehaviour first;
  NetworkBehaviour tessel;
  std::vector<AdUnit> units;          // first network
  std::vector<std::string> game_ids;  // Tessel game ids this network accepts
  std::vector<AdUnit> placements;     // Tessel
  std::string default_placement;      // Tessel
  std::vector<Creative> creatives;

  const AdUnit* find_unit(std::string_view id) const;
  const AdUnit* find_placement(std::string_view id) const;
  std::vector<const Creative*> creatives_of(AdFormat format) const;

  // Reads the JSON form (content/ads/house_ads.json). On failure returns nothing and sets
  // `error` to a sentence naming the JSON pointer of the fault.
  static std::optional<HouseAdConfig> parse(std::string_view json, std::string* error = nullptr);
  static std::optional<HouseAdConfig> load(const std::string& path, std::string* error = nullptr);

  // Stored-setting overrides. `lookup` answers a key with its value, or nothing when unset.
  //   ads.seed                         seed of the fill draws
  //   ads.first.fill / ads.tessel.fill         fill rate, clamped to 0..1
  //   ads.first.latency / ads.tessel.latency   load latency in seconds (>= 0)
  //   ads.tessel.retry                 Tessel's retry interval after no fill (>= 0.1)
  using Lookup = std::function<std::optional<double>(std::string_view key)>;
  void apply_overrides(const Lookup& lookup);
};

}  // namespace sdk::ads
