// The shipped build through the headless runner: it validates, and the splash hands over to the
// main menu on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;

const std::string kSim = CREAK_SIM;
const std::string kBuild = CREAK_BUILD;

class GameFlowTest : public ::testing::Test {
 protected:
  Result sim(const std::string& script, const std::string& data = "data") {
    return run(kSim, {"--build", kBuild, "--data-dir", (dir_.path() / data).string(), "-"}, script);
  }
  TempDir dir_;
};

TEST_F(GameFlowTest, ShippedBuildPassesTheCheck) {
  Result r = run(kSim, {"--check", "--build", kBuild});
  EXPECT_EQ(r.code, 0) << r.errors;
  ASSERT_FALSE(lines_of(r, "CHECK").empty());
  EXPECT_EQ(lines_of(r, "CHECK").back().rfind("ok:", 0), 0u) << lines_of(r, "CHECK").back();
  EXPECT_TRUE(lines_of(r, "PROBLEM").empty());
}

TEST_F(GameFlowTest, SplashFillsItsBarAndOpensTheMainMenuAfterFiveSeconds) {
  Result r =
      sim("start\n"
          "run 2.5\n"
          "dump LoadingBar:Image\n"
          "run 2.45\n"
          "dump LoadingBar:Image\n"
          "run 0.1\n");
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_EQ(lines_of(r, "SCENE"), (std::vector<std::string>{"Splash", "MainMenu"}));
  auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), 2u);  // both taken while the splash still shows
  auto fill = [](const std::string& json) {
    auto at = json.find("\"fill_amount\":");
    return std::stod(json.substr(at + 14));
  };
  // Half way through the 5 s, the default OutQuad curve has filled three quarters.
  EXPECT_NEAR(fill(dumps[0]), 0.75, 0.01);
  EXPECT_GT(fill(dumps[1]), 0.99);
}

TEST_F(GameFlowTest, TheMainMenuWithItsBackEndAndAdsRepeatsFrameForFrame) {
  // The online profile logs in, saves and fetches the leaderboard on the back end's worker
  // thread while the ads load; the same script must still print the same lines every run.
  const std::string script =
      "start\n"
      "run 6\n"
      "click PlayButton\n"
      "run 1\n"
      "click Close\n"
      "run 1\n";
  Result first = sim(script, "first");
  Result second = sim(script, "second");
  ASSERT_EQ(first.code, 0) << first.errors;
  auto logs = lines_of(first, "LOG");
  EXPECT_NE(std::find_if(logs.begin(), logs.end(),
                         [](const std::string& l) {
                           return l.find("Leader Board Ready to Show Event Calling") !=
                                  std::string::npos;
                         }),
            logs.end());
  EXPECT_EQ(logs, lines_of(second, "LOG"));
  EXPECT_EQ(lines_of(first, "SCENE"), lines_of(second, "SCENE"));
}

TEST_F(GameFlowTest, TheMainMenuShowsBothBannersAndAClosedInterstitialIsFollowedByANewOne) {
  Result r =
      sim("start\n"
          "run 6\n"
          "dump object Banner_bottom-right\n"
          "dump object Banner_top-right\n"
          "click PlayButton\n"  // the first network's interstitial, then level selection
          "run 0.5\n"
          "dump object Interstitial\n"
          "click Close\n"
          "run 1.5\n"
          "click BackButton\n"  // back to the main menu: Play finds a new interstitial loaded
          "run 1\n"
          "click PlayButton\n"
          "run 0.5\n");
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_TRUE(lines_of(r, "ERROR").empty()) << lines_of(r, "ERROR").front();
  auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_NE(dumps[0].find("\"size_delta\":[320.0,50.0]"), std::string::npos) << dumps[0];
  EXPECT_NE(dumps[0].find("\"anchor_min\":[1.0,0.0]"), std::string::npos);  // bottom right
  EXPECT_NE(dumps[1].find("\"size_delta\":[300.0,250.0]"), std::string::npos) << dumps[1];
  EXPECT_NE(dumps[1].find("\"anchor_min\":[1.0,1.0]"), std::string::npos);  // top right
  EXPECT_NE(dumps[2].find("\"active_in_hierarchy\":true"), std::string::npos);
  std::size_t shown = 0;
  for (const auto& l : lines_of(r, "LOG"))
    if (l.size() >= 11 && l.compare(l.size() - 11, 11, "SHOW AD XXX") == 0) ++shown;
  EXPECT_EQ(shown, 2u);
  EXPECT_EQ(lines_of(r, "SCENE"), (std::vector<std::string>{"Splash", "MainMenu", "LevelSelection",
                                                            "MainMenu", "LevelSelection"}));
}

}  // namespace
