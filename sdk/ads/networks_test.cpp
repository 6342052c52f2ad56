/*
 * Checks how the ad networks are chosen and how the house networks get their configuration. Each
 * test makes its own world, which networks() then finds as the current one. The cases cover an
 * installed fake beside a house network, ad objects kept after their world is gone, stored
 * overrides laid over the content file, and a content file that cannot be read.
 */
#include "sdk/ads/networks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "tests/support/source_tree.h"

namespace sdk::ads {
namespace {

// Never ready and shows nothing; the tests need only its address, to tell it from the house
// network.
class NullTessel final : public TesselNetwork {
 public:
  void initialize(const std::string&, bool, bool) override { ++inits; }
  bool is_initialized() const override { return inits > 0; }
  void load(const std::string&) override {}
  bool is_ready() const override { return false; }
  bool is_ready(const std::string&) const override { return false; }
  void show() override {}
  void show(const ShowOptions&) override {}
  void show(const std::string&, const ShowOptions&) override {}
  void set_banner_position(BannerPosition) override {}
  void show_banner(const std::string&) override {}
  void hide_banner(bool) override {}
  int inits = 0;
};

// Passing null for one network proves that the two fall back separately. The last check runs after
// the scope has ended, so it covers the restoring too.
TEST(NetworksTest, InstalledNetworksWinAndTheHouseServesTheRest) {
  engine::World world;
  EXPECT_EQ(&networks().first, &house_ads(world).first());
  EXPECT_EQ(&networks().tessel, &house_ads(world).tessel());
  auto tessel = std::make_shared<NullTessel>();
  {
    ScopedNetworks scope(nullptr, tessel);
    EXPECT_EQ(&networks().tessel, tessel.get());
    EXPECT_EQ(&networks().first, &house_ads(world).first());
  }
  EXPECT_EQ(&networks().tessel, &house_ads(world).tessel());
}

// The shared pointers keep the ad objects alive after the world is destroyed. The calls that
// follow must return normally, and the interstitial must not count as loaded.
TEST(NetworksTest, AdObjectsOutlivingTheirWorldTurnInert) {
  std::shared_ptr<BannerView> banner;
  std::shared_ptr<InterstitialAd> ad;
  {
    engine::World world;
    banner = house_ads(world).first().create_banner_view("b", kBannerSize, AdPosition::Top);
    ad = house_ads(world).first().create_interstitial("i");
    // No frame runs between this request and the end of the world, so the load is left without an
    // outcome.
    ad->load_ad(AdRequest::Builder().build());
  }
  banner->load_ad(AdRequest::Builder().build());
  banner->show();
  ad->show();
  EXPECT_FALSE(ad->is_loaded());
  banner->destroy();
}

TEST(NetworksTest, HouseNetworksReadContentAndStoredOverrides) {
  engine::World world;
  engine::SettingsStore settings;
  // A stored zero is a value and not an absence, so it must replace the fill from the content.
  settings.set_float("ads.first.fill", 0);
  settings.set_string("ads.tessel.latency", "0.25");
  settings.set_string("ads.first.latency", "soon");  // not a number: left as the content says
  settings.set_int("ads.seed", 5);
  const std::string file = (creak_test::content_dir() / "ads/house_ads.json").string();
  // Loaded a second time without settings, to give the plain content values that the untouched
  // fields are compared with.
  auto content = HouseAdConfig::load(file);
  ASSERT_TRUE(content);
  HouseAds& house = install_house_networks(world, file, settings);
  EXPECT_EQ(house.config().first.fill, 0);
  EXPECT_EQ(house.config().tessel.latency, 0.25);
  EXPECT_EQ(house.config().first.latency, content->first.latency);
  EXPECT_EQ(house.config().seed, 5u);
  EXPECT_EQ(house.config().units.size(), content->units.size());
}

TEST(NetworksTest, AHouseFileThatDoesNotLoadIsReportedAndServesNothing) {
  engine::World world;
  engine::SettingsStore settings;
  engine::log::Capture log;
  HouseAds& house = install_house_networks(world, "/nonexistent/house_ads.json", settings);
  EXPECT_TRUE(log.contains("House ads: /nonexistent/house_ads.json: cannot be read"));
  std::string message;
  auto ad = house.first().create_interstitial("house-interstitial");
  ad->on_ad_failed_to_load.add(
      [&](AdObject&, const AdFailedToLoadEventArgs& e) { message = e.message; });
  ad->load_ad(AdRequest::Builder().build());
  // The failure message is read only after these frames, which give the load time to report.
  world.run_frames(60);
  EXPECT_EQ(message, "Unknown ad unit id: house-interstitial");
}

}  // namespace
}  // namespace sdk::ads
