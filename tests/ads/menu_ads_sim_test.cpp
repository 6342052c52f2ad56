// Plays menu_ads.sim on the fixture build and checks what the runner printed: both banners at
// their corners, the interstitial shown on Play, and after its close button the next one
// loading and then loaded.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/ads/ads_fixture.h"
#include "tests/support/sim_run.h"
#include "tests/support/source_tree.h"
#include "tests/support/temp_dir.h"

namespace tests::ads {
namespace {

using nlohmann::json;

using creak_test::source_dir;

using creak_test::SimRun;

// Each caller passes a data folder inside its own temporary directory, so settings stored by one
// run cannot reach another.
SimRun play(const std::string& script, const std::string& data_dir) {
  engine::sim::Options options;
  options.build = source_dir() / "tests/ads/fixture/build.json";
  options.script = script;
  options.data_dir = data_dir;
  return creak_test::run_sim(options, fixture_hooks());
}

// Finds the first component of that type in a dumped object. The result is a reference into the
// dump, so the dump must outlive it.
const json& component(const json& object, const std::string& type) {
  for (const json& c : object["components"])
    if (c["type"] == type) return c;
  // Static because it is returned by reference. It is a null value, and looking up a key in it
  // throws, so a missing component fails the test.
  static const json none;
  return none;
}

TEST(MenuAdsSim, BannersShowAndAClosedInterstitialMakesWayForTheNext) {
  const creak_test::TempDir temp("creak-menu-ads");
  SimRun run = play((source_dir() / "tests/ads/menu_ads.sim").string(), temp.file("data"));
  EXPECT_EQ(run.exit_code, 0);
  // The condition keeps front() from being called on an empty list when the message is built.
  EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
  // Must stop the test on a mismatch, since the dumps are then read by index, in the order the
  // script makes them.
  ASSERT_EQ(run.dumps.size(), 6u);

  const json& small = run.dumps[0];
  const json& big = run.dumps[1];
  EXPECT_EQ(small["path"], "HouseAdsOverlay/Banners/Banner_bottom-right");
  EXPECT_EQ(small["active_in_hierarchy"], true);
  EXPECT_EQ(component(small, "RectTransform")["size_delta"], json::array({320, 50}));
  // Anchors run from 0 to 1 with y upwards: [1, 0] is the bottom right corner, [1, 1] below the
  // top right.
  EXPECT_EQ(component(small, "RectTransform")["anchor_min"], json::array({1, 0}));
  EXPECT_EQ(big["path"], "HouseAdsOverlay/Banners/Banner_top-right");
  EXPECT_EQ(component(big, "RectTransform")["size_delta"], json::array({300, 250}));
  EXPECT_EQ(component(big, "RectTransform")["anchor_min"], json::array({1, 1}));

  const json& before = run.dumps[2];
  EXPECT_EQ(before["bannersOnScreen"], 2);
  EXPECT_EQ(before["interstitialLoaded"], true);
  EXPECT_EQ(before["rewardedLoaded"], true);

  const json& shown = run.dumps[3];
  EXPECT_EQ(shown["fullscreenShowing"], true);
  // One request so far: the ad on screen is the one that was loaded before Play.
  EXPECT_EQ(shown["interstitialRequests"], 1);

  const json& closed = run.dumps[4];
  EXPECT_EQ(closed["fullscreenShowing"], false);
  // Closing has already made a second request, but its ad is not loaded yet.
  EXPECT_EQ(closed["interstitialRequests"], 2);
  EXPECT_EQ(closed["interstitialLoaded"], false);

  const json& reloaded = run.dumps[5];
  // Still 2 while loaded turns true: the request made on closing was filled, with no third one
  // needed.
  EXPECT_EQ(reloaded["interstitialRequests"], 2);
  EXPECT_EQ(reloaded["interstitialLoaded"], true);
  EXPECT_EQ(reloaded["bannersOnScreen"], 2);

  auto logged = [&](const std::string& text) {
    // A log line may carry a prefix, so the text may follow a tab or a space at the end of the
    // line, or be the whole line.
    for (const auto& l : run.logs)
      if (l.ends_with("\t" + text) || l.ends_with(" " + text) || l == text) return true;
    return false;
  };
  EXPECT_TRUE(logged("Banner Show Hona Chahia"));
  // The leading space belongs to the logged text.
  EXPECT_TRUE(logged(" big Banner Show Hona Chahia"));
  EXPECT_TRUE(logged("SHOW AD XXX"));
}

TEST(MenuAdsSim, AStoredSettingMakesTheFirstNetworkNeverFill) {
  const creak_test::TempDir temp("creak-menu-ads");
  // The setting stands before start because the networks read the stored overrides when the first
  // scene wakes; after it the value would come too late.
  const std::string script = temp.write("no_fill.sim",
                                        "setting ads.first.fill 0\n"
                                        "start MainMenu\n"
                                        "run 2\n"
                                        "dump MainMenu:AdsProbe\n"
                                        "quit\n")
                                 .string();
  SimRun run = play(script, temp.file("data"));
  EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
  ASSERT_EQ(run.dumps.size(), 1u);
  // With no fill, neither banner appears and the interstitial stays unloaded even after two
  // seconds.
  EXPECT_EQ(run.dumps[0]["bannersOnScreen"], 0);
  EXPECT_EQ(run.dumps[0]["interstitialLoaded"], false);
  bool failed = false;
  // The rewarded ad's failure is looked for in the log, anywhere in a line, because a false
  // rewardedLoaded could also mean that it was still loading.
  for (const auto& l : run.logs)
    failed |= l.find("HandleRewardBasedVideoFailedToLoad event received with message: No fill") !=
              std::string::npos;
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace tests::ads
