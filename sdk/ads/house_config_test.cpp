/*
 * Exercises reading the house-ad config and bending it with stored settings. The first test loads
 * the real content, so it fails when an edit there breaks the reader's rules or drops an id it
 * looks for; the others use short inline JSON or a default config. Expected messages are compared
 * in full where the config code writes them, and only by their beginning where the JSON library
 * supplies the rest.
 */
#include "sdk/ads/house_config.h"
#include "tests/support/source_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace sdk::ads {
namespace {

TEST(HouseAdConfigTest, TheShippedHouseAdsLoadAndServeEveryFormat) {
  std::string error;
  auto config =
      HouseAdConfig::load((creak_test::content_dir() / "ads/house_ads.json").string(), &error);
  // The config is dereferenced below, so a failed load has to stop the test here and print its
  // reason.
  ASSERT_TRUE(config) << error;
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
    EXPECT_FALSE(config->creatives_of(f).empty()) << format_name(f);
  const AdUnit* rewarded = config->find_unit("house-rewarded");
  ASSERT_TRUE(rewarded);
  EXPECT_EQ(rewarded->format, AdFormat::Rewarded);
  EXPECT_GT(rewarded->reward.amount, 0);
  EXPECT_TRUE(config->find_placement("rewardedVideo"));
  EXPECT_TRUE(config->find_placement("banner"));
  // This also demands that a default is set: an empty one would pass parsing, but no placement can
  // have an empty id.
  EXPECT_TRUE(config->find_placement(config->default_placement));
  EXPECT_FALSE(config->game_ids.empty());
}

TEST(HouseAdConfigTest, ReadsEveryField) {
  auto config = HouseAdConfig::parse(R"({
    "seed": 3,
    "first": {"fill": 0.25, "latency": 2,
              "units": [{"id": "r", "format": "rewarded", "reward": {"type": "gems", "amount": 1.5}}]},
    "tessel": {"fill": 0.5, "latency": 0, "retry": 9, "game_ids": ["g"],
               "default_placement": "v", "placements": [{"id": "v", "format": "interstitial"}]},
    "creatives": [{"id": "c", "format": "rewarded", "title": "T", "text": "X", "image": "sprite:Ad",
                   "link": "https://example.test", "background": [0, 0.5, 1],
                   "foreground": [1, 1, 1, 0.5], "seconds": 4}]
  })");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->seed, 3u);
  // The fractions used here, such as 0.25 and 1.5, are exact in binary, so plain equality works on
  // them.
  EXPECT_EQ(config->first.fill, 0.25);
  EXPECT_EQ(config->first.latency, 2);
  EXPECT_EQ(config->tessel.retry, 9);
  EXPECT_EQ(config->find_unit("r")->reward.type, "gems");
  EXPECT_EQ(config->find_unit("r")->reward.amount, 1.5);
  const Creative& c = config->creatives.at(0);
  EXPECT_EQ(c.image, "sprite:Ad");
  EXPECT_EQ(c.link, "https://example.test");
  // Three components were given, so the alpha of 1 is filled in by the reader.
  EXPECT_EQ(c.background, (engine::Color{0, 0.5f, 1, 1}));
  EXPECT_EQ(c.foreground.a, 0.5f);
  EXPECT_EQ(c.seconds, 4);
}

// Each input holds one fault, because reading stops at the first and a second would never be
// reported.
TEST(HouseAdConfigTest, FaultsNameTheirPlace) {
  const std::map<std::string, std::string> cases = {
      {R"({"first": {"fill": 2}})", "#/first/fill: expected a number from 0 to 1"},
      {R"({"first": {"units": [{"id": "a", "format": "video"}]}})",
       "#/first/units/0/format: expected \"banner\", \"interstitial\" or \"rewarded\""},
      {R"({"first": {"units": [{"id": "a", "format": "banner"}, {"id": "a", "format": "banner"}]}})",
       "#/first/units/1/id: duplicate id"},
      {R"({"first": {"units": [{"id": "", "format": "banner"}]}})",
       "#/first/units/0/id: an id must not be empty"},
      {R"({"tessel": {"default_placement": "x"}})",
       "#/tessel/default_placement: names no placement"},
      {R"({"creatives": [{"id": "c", "format": "banner", "colour": [1, 1, 1]}]})",
       "#/creatives/0/colour: unknown key"},
      {R"({"creatives": [{"id": "c", "format": "banner", "background": [1, 2, 1]}]})",
       "#/creatives/0/background/1: expected a number from 0 to 1"},
      {R"({"creatives": [{"id": "c", "format": "rewarded", "seconds": 0}]})",
       "#/creatives/0/seconds: expected a number from 0.5 to 600"},
      {R"([])", "#: expected an object"},
  };
  for (const auto& [json, message] : cases) {
    std::string error;
    EXPECT_FALSE(HouseAdConfig::parse(json, &error)) << json;
    EXPECT_EQ(error, message) << json;
  }
  std::string error;
  EXPECT_FALSE(HouseAdConfig::parse("{", &error));
  EXPECT_TRUE(error.starts_with("not valid JSON")) << error;
  // The key is unknown at the root too, but the number already fails in the JSON library, before
  // any key is checked.
  EXPECT_FALSE(HouseAdConfig::parse(R"({"fill": 1e400})", &error));  // past a double
  EXPECT_TRUE(error.starts_with("not valid JSON")) << error;
  EXPECT_FALSE(HouseAdConfig::load("/nonexistent/house.json", &error));
  EXPECT_EQ(error, "/nonexistent/house.json: cannot be read");
}

TEST(HouseAdConfigTest, StoredSettingsOverrideFillAndLatency) {
  HouseAdConfig config;
  // The transparent comparator lets find() take the string_view key directly. Fill 7, latency -3
  // and retry 0 lie outside their ranges and come back as 1, 0 and 0.1.
  const std::map<std::string, double, std::less<>> stored = {
      {"ads.first.fill", 0},        {"ads.tessel.fill", 7},  {"ads.first.latency", -3},
      {"ads.tessel.latency", 0.25}, {"ads.tessel.retry", 0}, {"ads.seed", 99}};
  config.apply_overrides([&](std::string_view key) -> std::optional<double> {
    auto it = stored.find(key);
    if (it == stored.end()) return std::nullopt;
    return it->second;
  });
  EXPECT_EQ(config.first.fill, 0);
  EXPECT_EQ(config.tessel.fill, 1);
  EXPECT_EQ(config.first.latency, 0);
  EXPECT_EQ(config.tessel.latency, 0.25);
  EXPECT_EQ(config.tessel.retry, 0.1);
  // No retry was stored for the first network, so its default stands.
  EXPECT_EQ(config.first.retry, 5);
  EXPECT_EQ(config.seed, 99u);
}

}  // namespace
}  // namespace sdk::ads
