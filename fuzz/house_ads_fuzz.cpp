// The house-ad configuration (content/ads/house_ads.json): a refused file names where it is
// wrong; an accepted one answers the lookups the networks make on it.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sdk/ads/house_config.h"

// Feeds raw bytes to the house-ad parser and stops the run when a promise of the parsed
// configuration breaks. A refusal must come with an error text. After a successful parse, units
// and placements must be findable by their own ids, and creatives_of only has to return for the
// three formats. Last, overrides of 7.0 for fill, -3.0 for latency and 0.0 for retry must still
// leave values within 0..1, at least 0 and at least 0.1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto config = sdk::ads::HouseAdConfig::parse(text, &error);
  if (!config) {
    FUZZ_CHECK(!error.empty(), "a refused configuration gives no reason");
    return 0;
  }
  for (const auto& unit : config->units) FUZZ_CHECK(config->find_unit(unit.id) != nullptr, unit.id);
  for (const auto& unit : config->placements)
    FUZZ_CHECK(config->find_placement(unit.id) != nullptr, unit.id);
  for (auto format :
       {sdk::ads::AdFormat::Banner, sdk::ads::AdFormat::Interstitial, sdk::ads::AdFormat::Rewarded})
    (void)config->creatives_of(format);
  config->apply_overrides([](std::string_view key) -> std::optional<double> {
    if (key == "ads.first.fill") return 7.0;
    if (key == "ads.tessel.latency") return -3.0;
    if (key == "ads.tessel.retry") return 0.0;
    return std::nullopt;
  });
  FUZZ_CHECK(config->first.fill >= 0 && config->first.fill <= 1, "fill outside 0..1");
  FUZZ_CHECK(config->tessel.latency >= 0, "negative latency");
  FUZZ_CHECK(config->tessel.retry >= 0.1, "retry under 0.1 s");
  return 0;
}
