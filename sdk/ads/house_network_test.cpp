/*
 * Drives the house ads through a simulated world and checks what reaches the screen, which events
 * arrive and in which frame. The fixture advances 0.1 s a frame, hands the house a recording
 * presenter and configures it; a test then creates ads or calls Tessel, runs frames and reads the
 * recording. Screen changes from a show, hide or close are checked straight after the call, while
 * events and show results are checked after a further frame. Tests that need another fill or
 * latency edit a copy of the configuration and configure again before they load.
 */
#include "sdk/ads/house_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "sdk/ads/networks.h"

namespace sdk::ads {
namespace {

// The expected values in the tests depend on these numbers, so a change here moves frame counts,
// messages and rewards further down.
HouseAdConfig small_config() {
  HouseAdConfig c;
  c.seed = 7;
  // Fill 1.0 makes these loads succeed without depending on the draw; latency 0.5 is five frames
  // at 0.1 s. Tessel below takes 1.0 s, ten frames.
  c.first = {1.0, 0.5, 5};
  c.tessel = {1.0, 1.0, 2};
  c.units = {{"b", AdFormat::Banner, {}},
             {"i", AdFormat::Interstitial, {}},
             {"r", AdFormat::Rewarded, {"coins", 2.5}}};
  c.game_ids = {"game"};
  c.placements = {{"video", AdFormat::Interstitial, {}},
                  {"rewardedVideo", AdFormat::Rewarded, {}},
                  {"banner", AdFormat::Banner, {}}};
  // The placement that is_ready() and show() mean when called without a name.
  c.default_placement = "video";
  Creative banner{"cb", AdFormat::Banner, "Banner", "text", "", "https://example.test/b"};
  Creative full{"ci", AdFormat::Interstitial, "Full", "text", "", ""};
  Creative rewarded{"cr", AdFormat::Rewarded, "Reward", "text", "", ""};
  // Length of the rewarded countdown: 30 frames of 0.1 s.
  rewarded.seconds = 3;
  // The rewarded creative has to stay last, because one test removes it with pop_back() to leave
  // the rewarded unit without anything to show.
  c.creatives = {banner, full, rewarded};
  return c;
}

class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAdsTest() {
    // A fixed step makes elapsed time depend on the number of frames run and not on the speed of
    // the machine, which is what lets tests name exact frames.
    world.set_clock(std::make_unique<engine::FixedStepClock>(0.1));
    auto p = std::make_unique<RecordingPresenter>();
    // The raw pointer is taken before the move, since p is empty once ownership has passed to the
    // house.
    presenter = p.get();
    house.set_presenter(std::move(p));
    house.configure(small_config());
    house.set_url_opener([this](const std::string& url) { opened.push_back(url); });
  }

  // Frames until `seconds` of real time have passed (0.1 s a frame).
  void run_seconds(double seconds) { world.run_frames(static_cast<int>(seconds * 10 + 0.5)); }

  // Must stay declared before house: members initialise in declaration order, and house binds to
  // an object that belongs to this world.
  engine::World world;
  HouseAds& house = house_ads(world);
  // Not owned. It stays valid as long as the house keeps this presenter, so a test that called
  // set_presenter again would have to refresh it.
  RecordingPresenter* presenter = nullptr;
  std::vector<std::string> opened;
  // Filled by the handlers a test attaches, in order of arrival, so one comparison checks both
  // which events came and their sequence.
  std::vector<std::string> events;
};

TEST_F(HouseAdsTest, BannerShowsAtItsPlaceOnlyOnceLoadedInALaterFrame) {
  auto banner = house.first().create_banner_view("b", kMediumRectangleSize, AdPosition::TopRight);
  std::int64_t loaded_frame = -1;
  banner->on_ad_loaded.add([&](AdObject& sender, const AdEventArgs&) {
    EXPECT_EQ(&sender, banner.get());
    loaded_frame = world.time().frame_count;
  });
  banner->load_ad(AdRequest::Builder().build());
  EXPECT_TRUE(presenter->banners().empty());
  world.run_frames(4);  // 0.4 s: still loading
  EXPECT_TRUE(presenter->banners().empty());
  world.run_frames(1);
  // ASSERT rather than EXPECT, because the lines below dereference begin(), which is not allowed
  // on an empty container.
  ASSERT_EQ(presenter->banners().size(), 1u);
  // The load was requested at frame 0, so a latency of 0.5 s ends in frame 5: four frames are too
  // few and the fifth delivers.
  EXPECT_EQ(loaded_frame, 5);
  auto& shown = presenter->banners().begin()->second;
  EXPECT_EQ(shown.layout, (BannerLayout{ScreenAnchor::TopRight, 300, 250}));
  EXPECT_EQ(shown.creative.id, "cb");

  banner->hide();
  EXPECT_TRUE(presenter->banners().empty());
  banner->show();
  EXPECT_EQ(presenter->banners().size(), 1u);
  banner->destroy();
  EXPECT_TRUE(presenter->banners().empty());
  // Destroying is final: unlike after hide(), a later show() brings nothing back.
  banner->show();
  EXPECT_TRUE(presenter->banners().empty());
}

TEST_F(HouseAdsTest, LatencyZeroStillAnswersInTheNextFrame) {
  auto config = small_config();
  config.first.latency = 0;
  house.configure(config);
  // Moves the frame count to 1 before the load, so the answer expected in frame 2 is clearly the
  // frame after the request.
  world.run_frames(1);
  auto ad = house.first().create_interstitial("i");
  std::int64_t loaded_frame = -1;
  ad->on_ad_loaded.add(
      [&](AdObject&, const AdEventArgs&) { loaded_frame = world.time().frame_count; });
  ad->load_ad(AdRequest::Builder().build());
  EXPECT_FALSE(ad->is_loaded());
  world.run_frames(1);
  EXPECT_EQ(loaded_frame, 2);
  EXPECT_TRUE(ad->is_loaded());
}

// The two cases differ: destroying drops the load and its event, while hiding lets the load finish
// but keeps the banner off the screen, so a later show() displays it at once without another load.
TEST_F(HouseAdsTest, ABannerDestroyedOrHiddenWhileLoadingNeverShows) {
  auto destroyed = house.first().create_banner_view("b", kBannerSize, AdPosition::Bottom);
  auto hidden = house.first().create_banner_view("b", kBannerSize, AdPosition::Top);
  int loads = 0;
  destroyed->on_ad_loaded.add([&](AdObject&, const AdEventArgs&) { ++loads; });
  destroyed->load_ad(AdRequest::Builder().build());
  hidden->load_ad(AdRequest::Builder().build());
  destroyed->destroy();
  hidden->hide();
  run_seconds(1);
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(presenter->banners().empty());
  hidden->show();
  EXPECT_EQ(presenter->banners().size(), 1u);
  hidden.reset();  // dropped without destroy: off the screen too
  EXPECT_TRUE(presenter->banners().empty());
}

TEST_F(HouseAdsTest, LoadsFailWithAMessage) {
  struct Case {
    std::string unit;
    double fill;
    std::string message;
  };
  // Each row fails for a different reason. The first three keep fill at 1 so that the unit id
  // alone decides; the last uses a valid interstitial unit with fill 0, so that the draw decides.
  const std::vector<Case> cases = {
      {"", 1, "No ad unit id was given"},
      {"nope", 1, "Unknown ad unit id: nope"},
      {"b", 1, "Ad unit b does not serve interstitial ads"},
      {"i", 0, "No fill"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    auto config = small_config();
    config.first.fill = c.fill;
    house.configure(config);
    auto ad = house.first().create_interstitial(c.unit);
    std::vector<std::string> messages;
    ad->on_ad_failed_to_load.add(
        [&](AdObject&, const AdFailedToLoadEventArgs& e) { messages.push_back(e.message); });
    ad->load_ad(AdRequest::Builder().build());
    run_seconds(1);
    // Comparing the whole list also checks that the failure is reported exactly once, not merely
    // that the text is right.
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(ad->is_loaded());
  }
}

TEST_F(HouseAdsTest, RewardedUnitWithoutCreativeFails) {
  auto config = small_config();
  // Removes the rewarded creative, the last in the list. Unit "r" is still configured, so the load
  // gets past the unit checks and fails for want of a creative.
  config.creatives.pop_back();
  house.configure(config);
  std::string message;
  auto& video = house.first().rewarded_video();
  video.on_ad_failed_to_load.add(
      [&](AdObject&, const AdFailedToLoadEventArgs& e) { message = e.message; });
  video.load_ad(AdRequest::Builder().build(), "r");
  run_seconds(1);
  EXPECT_EQ(message, "No house creative for rewarded ads");
}

TEST_F(HouseAdsTest, FillDrawsRepeatWithTheSeedAndFollowTheRate) {
  auto run = [&](std::uint32_t seed) {
    auto config = small_config();
    config.seed = seed;
    config.first.fill = 0.3;
    // With no latency each load is answered by the single frame run in the loop, giving one draw
    // and one character per pass.
    config.first.latency = 0;
    // Configuring restarts the draws from the seed. Without that, the second run(11) would
    // continue the earlier sequence and could not be expected to match.
    house.configure(config);
    std::string fills;
    for (int i = 0; i < 400; ++i) {
      auto ad = house.first().create_interstitial("i");
      ad->load_ad(AdRequest::Builder().build());
      world.run_frames(1);
      fills += ad->is_loaded() ? '1' : '0';
    }
    return fills;
  };
  std::string a = run(11);
  EXPECT_EQ(a, run(11));
  EXPECT_NE(a, run(12));
  auto filled = std::count(a.begin(), a.end(), '1');
  // 400 loads at a rate of 0.3 average 120 fills with a standard deviation of about 9, so 80 and
  // 160 leave more than four deviations on either side.
  EXPECT_GT(filled, 80);
  EXPECT_LT(filled, 160);
}

TEST_F(HouseAdsTest, InterstitialTakesTheScreenUntilClosedThenReportsClosedLater) {
  auto ad = house.first().create_interstitial("i");
  ad->on_ad_opening.add([&](AdObject&, const AdEventArgs&) { events.push_back("opening"); });
  ad->on_ad_closed.add([&](AdObject&, const AdEventArgs&) { events.push_back("closed"); });
  ad->load_ad(AdRequest::Builder().build());
  run_seconds(1);
  ASSERT_TRUE(ad->is_loaded());
  ad->show();
  ASSERT_TRUE(presenter->fullscreen());
  EXPECT_EQ(presenter->fullscreen()->kind, FullscreenKind::Interstitial);
  EXPECT_TRUE(events.empty());
  // Showing uses the ad up at once, before its opening event has been delivered.
  EXPECT_FALSE(ad->is_loaded());
  EXPECT_TRUE(house.fullscreen_showing());
  world.run_frames(1);
  EXPECT_EQ(events, std::vector<std::string>{"opening"});
  run_seconds(10);  // an interstitial has no countdown: it waits for the player
  ASSERT_TRUE(presenter->fullscreen());

  ASSERT_TRUE(presenter->press_close());
  EXPECT_FALSE(presenter->fullscreen());
  // Closing clears the screen immediately, but the closed event waits for the next frame, so the
  // list still holds just "opening".
  EXPECT_EQ(events.size(), 1u);
  world.run_frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"opening", "closed"}));

  ad->show();  // used up
  EXPECT_FALSE(presenter->fullscreen());
  EXPECT_EQ(presenter->fullscreen_shows(), 1);
}

TEST_F(HouseAdsTest, OnlyOneFullscreenAdAtATime) {
  auto a = house.first().create_interstitial("i");
  auto b = house.first().create_interstitial("i");
  a->load_ad(AdRequest::Builder().build());
  b->load_ad(AdRequest::Builder().build());
  run_seconds(1);
  engine::log::Capture log;
  a->show();
  b->show();
  EXPECT_EQ(presenter->fullscreen_shows(), 1);
  // The refused ad is not used up: it stays loaded, and the refusal goes to the log.
  EXPECT_TRUE(b->is_loaded());
  EXPECT_TRUE(log.contains("House ads: another full-screen ad is showing"));
}

TEST_F(HouseAdsTest, RewardedVideoCountsDownInRealTimeThenRewardsAndCloses) {
  auto& video = house.first().rewarded_video();
  Reward got;
  video.on_ad_opening.add([&](AdObject&, const AdEventArgs&) { events.push_back("opening"); });
  video.on_ad_started.add([&](AdObject&, const AdEventArgs&) { events.push_back("started"); });
  video.on_ad_completed.add([&](AdObject&, const AdEventArgs&) { events.push_back("completed"); });
  video.on_ad_rewarded.add([&](AdObject&, const Reward& r) {
    events.push_back("rewarded");
    got = r;
  });
  video.on_ad_closed.add([&](AdObject&, const AdEventArgs&) { events.push_back("closed"); });
  // The rewarded video is one shared object per network, so the unit id comes with the load and
  // not at creation.
  video.load_ad(AdRequest::Builder().build(), "r");
  run_seconds(1);
  ASSERT_TRUE(video.is_loaded());

  world.set_time_scale(0);  // a paused game does not hold up the countdown
  video.show();
  EXPECT_FALSE(video.is_loaded());
  ASSERT_TRUE(presenter->fullscreen());
  EXPECT_EQ(presenter->fullscreen()->kind, FullscreenKind::Rewarded);
  // Runs 29 frames (2.9 * 10 + 0.5, truncated), one short of the 3 s countdown. The next frame is
  // the thirtieth and takes the ad down.
  run_seconds(2.9);
  EXPECT_TRUE(presenter->fullscreen());
  EXPECT_EQ(events, (std::vector<std::string>{"opening", "started"}));
  world.run_frames(1);
  EXPECT_FALSE(presenter->fullscreen());
  // The presenter is told when the whole number of seconds left changes, not once a frame: 30
  // frames give three entries.
  EXPECT_EQ(presenter->countdowns(), (std::vector<int>{3, 2, 1}));
  // The ad left the screen in the previous frame; this one makes sure its closing events are
  // delivered, with the reward before "closed" so that a game can rely on having it by then.
  world.run_frames(1);
  EXPECT_EQ(events,
            (std::vector<std::string>{"opening", "started", "completed", "rewarded", "closed"}));
  EXPECT_EQ(got.type, "coins");
  EXPECT_EQ(got.amount, 2.5);
}

TEST_F(HouseAdsTest, RewardedVideoSkippedEarlyOnlyCloses) {
  auto& video = house.first().rewarded_video();
  int rewards = 0;
  int closes = 0;
  video.on_ad_rewarded.add([&](AdObject&, const Reward&) { ++rewards; });
  video.on_ad_closed.add([&](AdObject&, const AdEventArgs&) { ++closes; });
  video.load_ad(AdRequest::Builder().build(), "r");
  run_seconds(1);
  video.show();
  run_seconds(1);
  ASSERT_TRUE(presenter->press_close());
  // Runs well past the 3 s the countdown would have needed, so a countdown still going after the
  // close would show up as a reward or a second close.
  run_seconds(5);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(closes, 1);
}

TEST_F(HouseAdsTest, BannerClickOpensTheLinkAndReportsLeavingTheApplication) {
  auto banner = house.first().create_banner_view("b", kBannerSize, AdPosition::BottomRight);
  banner->on_ad_opening.add([&](AdObject&, const AdEventArgs&) { events.push_back("opening"); });
  banner->on_ad_leaving_application.add(
      [&](AdObject&, const AdEventArgs&) { events.push_back("left"); });
  banner->load_ad(AdRequest::Builder().build());
  run_seconds(1);
  AdId id = presenter->banners().begin()->first;
  ASSERT_TRUE(presenter->click_banner(id));
  // The link is opened during the click itself, before a frame runs; the two events follow in the
  // next frame.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/b"});
  world.run_frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"opening", "left"}));
}

// ---- Tessel -------------------------------------------------------------------------------

TEST_F(HouseAdsTest, TesselPlacementsBecomeReadyAfterInitialising) {
  TesselNetwork& t = house.tessel();
  EXPECT_FALSE(t.is_ready());
  // The second argument turns on test mode and the third per-placement loading. With both off,
  // initialising starts loading the placements by itself, and 1 s later, in the tenth frame, they
  // are ready.
  t.initialize("game", false, false);
  // Initialised is true at once for a known game id, and says nothing yet about any placement
  // being ready.
  EXPECT_TRUE(t.is_initialized());
  run_seconds(0.9);
  EXPECT_FALSE(t.is_ready("rewardedVideo"));
  world.run_frames(1);
  EXPECT_TRUE(t.is_ready());
  EXPECT_TRUE(t.is_ready("rewardedVideo"));
  EXPECT_TRUE(t.is_ready("banner"));
  EXPECT_FALSE(t.is_ready("nothing"));
}

TEST_F(HouseAdsTest, TesselWithAnUnknownGameIdNeverGetsReady) {
  engine::log::Capture log;
  house.tessel().initialize("other", false, false);
  run_seconds(5);
  EXPECT_FALSE(house.tessel().is_initialized());
  EXPECT_FALSE(house.tessel().is_ready());
  EXPECT_TRUE(log.contains("Tessel: cannot initialise with unknown game id 'other'"));
}

TEST_F(HouseAdsTest, TesselWithNoFillNeverGetsReadyEvenAfterRetries) {
  auto config = small_config();
  config.tessel.fill = 0;
  house.configure(config);
  house.tessel().initialize("game", false, false);
  // Twenty times the load latency, which leaves room for repeated attempts; with fill 0 every draw
  // fails.
  run_seconds(20);
  EXPECT_FALSE(house.tessel().is_ready());
  EXPECT_FALSE(house.tessel().is_ready("rewardedVideo"));
}

TEST_F(HouseAdsTest, TesselTestModeAlwaysFills) {
  auto config = small_config();
  config.tessel.fill = 0;
  house.configure(config);
  // Test mode overrides the fill rate: the same fill of 0 as in the previous test now yields a
  // ready placement after one latency.
  house.tessel().initialize("game", true, false);
  run_seconds(1);
  EXPECT_TRUE(house.tessel().is_ready());
}

TEST_F(HouseAdsTest, TesselPerPlacementLoadingLoadsOnlyWhatIsAskedFor) {
  TesselNetwork& t = house.tessel();
  t.initialize("game", false, true);
  // Twice the latency, so an automatic load would have finished by now.
  run_seconds(2);
  EXPECT_FALSE(t.is_ready());
  t.load("rewardedVideo");
  run_seconds(1);
  EXPECT_TRUE(t.is_ready("rewardedVideo"));
  // The default placement "video" was not asked for and stays unready, though another placement
  // has loaded.
  EXPECT_FALSE(t.is_ready());
}

TEST_F(HouseAdsTest, TesselShowResults) {
  struct Case {
    std::string name;
    std::string placement;
    bool close_early;
    ShowResult expected;
  };
  // An interstitial has nothing to skip, so closing it counts as Finished, while a rewarded ad
  // closed before its countdown ends is Skipped. Banner and unknown placements cannot be shown
  // full screen and report Failed.
  const std::vector<Case> cases = {
      {"interstitial closed", "video", true, ShowResult::Finished},
      {"rewarded skipped", "rewardedVideo", true, ShowResult::Skipped},
      {"rewarded watched", "rewardedVideo", false, ShowResult::Finished},
      {"banner placement", "banner", false, ShowResult::Failed},
      {"unknown placement", "nothing", false, ShowResult::Failed},
  };
  // Initialised once for all rows, so later rows also depend on a placement loading again after it
  // was shown: "rewardedVideo" is used twice.
  house.tessel().initialize("game", false, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_seconds(1.5);  // placements (re)load after 1 s
    std::vector<ShowResult> results;
    house.tessel().show(c.placement, ShowOptions{[&](ShowResult r) { results.push_back(r); }});
    if (c.close_early) {
      world.run_frames(1);
      ASSERT_TRUE(presenter->press_close());
    }
    // Holds for the failing rows and for the ads just closed alike: the callback does not run
    // inside show() or the close.
    EXPECT_TRUE(results.empty());
    // Covers the 3 s countdown of the row that is watched to the end, plus the frame that delivers
    // its result.
    run_seconds(4);
    EXPECT_EQ(results, std::vector<ShowResult>{c.expected});
    EXPECT_FALSE(presenter->fullscreen());
  }
}

TEST_F(HouseAdsTest, TesselPlacementReloadsAfterItWasShown) {
  TesselNetwork& t = house.tessel();
  t.initialize("game", false, false);
  run_seconds(1);
  t.show();
  EXPECT_FALSE(t.is_ready());
  ASSERT_TRUE(presenter->press_close());
  run_seconds(0.9);
  EXPECT_FALSE(t.is_ready());
  // Brings the time since the close to 1.1 s, one frame more than the 1 s latency.
  world.run_frames(2);
  EXPECT_TRUE(t.is_ready());
}

TEST_F(HouseAdsTest, TesselShowWhenNotReadyFailsInALaterFrame) {
  std::vector<ShowResult> results;
  // Tessel was not initialised here, yet the caller still gets its one result, so code waiting on
  // the callback is not left hanging.
  house.tessel().show("rewardedVideo", ShowOptions{[&](ShowResult r) { results.push_back(r); }});
  EXPECT_TRUE(results.empty());
  world.run_frames(1);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
  EXPECT_FALSE(presenter->fullscreen());
}

TEST_F(HouseAdsTest, TesselBannerShowsAtItsPositionAndHidesWithoutBeingDestroyed) {
  TesselNetwork& t = house.tessel();
  t.show_banner("banner");  // not initialised: nothing
  EXPECT_TRUE(presenter->banners().empty());
  t.initialize("game", false, false);
  run_seconds(1);
  // Set before showing, the position applies to the next banner; the call at the end of the test
  // moves one already on screen.
  t.set_banner_position(BannerPosition::TopCenter);
  t.show_banner("banner");
  ASSERT_EQ(presenter->banners().size(), 1u);
  EXPECT_EQ(presenter->banners().begin()->second.layout,
            (BannerLayout{ScreenAnchor::TopCenter, 320, 50}));
  t.hide_banner();
  EXPECT_TRUE(presenter->banners().empty());
  // Hiding keeps the loaded banner, so showing it again needs no new load and no waiting.
  EXPECT_TRUE(t.is_ready("banner"));
  t.show_banner("banner");
  EXPECT_EQ(presenter->banners().size(), 1u);
  t.set_banner_position(BannerPosition::BottomLeft);
  EXPECT_EQ(presenter->banners().begin()->second.layout.anchor, ScreenAnchor::BottomLeft);
}

}  // namespace
}  // namespace sdk::ads
