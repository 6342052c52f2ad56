/*
 * Tests the ad manager's loads, shows, retries, rewards and muting in two settings. With the
 * fakes, calls are recorded and no event comes by itself: a test plays the network by raising
 * events or calling result callbacks by hand, repeats included. With the house networks, a stepped
 * clock and a recording presenter let loads, closes and rewards arrive in their own time. In both,
 * a manager wakes inside add_component and starts in the first frame, so ids set in between are
 * too late for waking but in time for the loads. Many tests compare the whole log, which fixes
 * wording and order together.
 */
#include "game/ads/monetization_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ads/ads_test_support.h"
#include "sdk/ads/house_network.h"
#include "sdk/ads/networks.h"
#include "tests/support/test_world.h"

namespace game {
namespace {

using sdk::ads::AdEventArgs;
using sdk::ads::AdFailedToLoadEventArgs;
using sdk::ads::AdObject;
using sdk::ads::AdPosition;
using sdk::ads::AdSize;

// ---- fakes that record what the manager asks of each network --------------------------------

struct FakeBanner final : sdk::ads::BannerView {
  // Hiding and destroying set separate flags, so a test can tell that the manager did both.
  // Showing clears the hidden flag but leaves the destroyed one, which stays set once the banner
  // has been given up.
  std::string unit;
  AdSize size;
  AdPosition position{};
  int loads = 0;
  bool hidden = false;
  bool destroyed = false;
  void load_ad(const sdk::ads::AdRequest&) override { ++loads; }
  void show() override { hidden = false; }
  void hide() override { hidden = true; }
  void destroy() override { destroyed = true; }
};

// The loaded flag is the test's to set: a call to load_ad is counted but does not make the ad
// ready, and a show neither uses the ad up nor raises an event. A test raises the close or the
// failure itself.
struct FakeInterstitial final : sdk::ads::InterstitialAd {
  std::string unit;
  int loads = 0;
  int shows = 0;
  bool loaded = false;
  bool destroyed = false;
  void load_ad(const sdk::ads::AdRequest&) override { ++loads; }
  bool is_loaded() const override { return loaded; }
  void show() override { ++shows; }
  void destroy() override { destroyed = true; }
};

// Records the unit of each load in order, so a test can check both which unit was asked for and
// how many times. A show leaves the loaded flag as it was, so several videos can be shown in a row
// without a load between them.
struct FakeRewarded final : sdk::ads::RewardBasedVideoAd {
  std::vector<std::string> loads;
  int shows = 0;
  bool loaded = false;
  void load_ad(const sdk::ads::AdRequest&, const std::string& unit) override {
    loads.push_back(unit);
  }
  bool is_loaded() const override { return loaded; }
  void show() override { ++shows; }
};

// Holds a shared pointer to each banner and interstitial it creates. That keeps an ad alive after
// the manager has replaced it, so a test can still look at its flags or raise a late event on it.
struct FakeFirst final : sdk::ads::FirstNetwork {
  std::vector<std::shared_ptr<FakeBanner>> banners;
  std::vector<std::shared_ptr<FakeInterstitial>> interstitials;
  FakeRewarded rewarded;
  bool interstitials_loaded = false;  // whether new interstitials report loaded

  std::shared_ptr<sdk::ads::BannerView> create_banner_view(const std::string& unit, AdSize size,
                                                           AdPosition position) override {
    auto b = std::make_shared<FakeBanner>();
    b->unit = unit;
    b->size = size;
    b->position = position;
    banners.push_back(b);
    return b;
  }
  std::shared_ptr<sdk::ads::InterstitialAd> create_interstitial(const std::string& unit) override {
    auto i = std::make_shared<FakeInterstitial>();
    i->unit = unit;
    // The flag is copied when the ad is created, so changing interstitials_loaded later does not
    // touch ads that exist already. A test that wants one of those ready sets the ad's own flag.
    i->loaded = interstitials_loaded;
    interstitials.push_back(i);
    return i;
  }
  // The same object comes back on each call, as the manager expects of the shared rewarded video.
  // Tests compare its address and count its subscribers, which would mean nothing if a new one
  // were made per call.
  sdk::ads::RewardBasedVideoAd& rewarded_video() override { return rewarded; }
};

// Keeps default-placement shows as a count and named ones as a list, so a test can see which way
// an ad was asked for. The last show options are kept as well, because their callback is how a
// test reports the result of a show.
struct FakeTessel final : sdk::ads::TesselNetwork {
  struct Init {
    std::string game_id;
    bool test_mode;
    bool per_placement;
  };
  std::vector<Init> inits;
  std::map<std::string, bool> ready;  // by placement; "" is the default one
  int default_shows = 0;
  std::vector<std::string> shows;
  sdk::ads::ShowOptions last_options;
  // Position, show and hide calls share one list, so that their order can be checked: the position
  // has to be set before the banner is shown.
  std::vector<std::string> banner_calls;

  void initialize(const std::string& id, bool test, bool per_placement) override {
    inits.push_back({id, test, per_placement});
  }
  bool is_initialized() const override { return !inits.empty(); }
  void load(const std::string&) override {}
  bool is_ready() const override { return is_ready(""); }
  // A placement that was not set counts as not ready. The lookup uses find because the indexing
  // operator would insert an entry, which a const method cannot do.
  bool is_ready(const std::string& p) const override {
    auto it = ready.find(p);
    return it != ready.end() && it->second;
  }
  void show() override { ++default_shows; }
  // Both ways of showing the default placement add to the same count, so a test does not depend on
  // whether options were passed. Only the overloads with options change last_options.
  void show(const sdk::ads::ShowOptions& options) override {
    ++default_shows;
    last_options = options;
  }
  void show(const std::string& p, const sdk::ads::ShowOptions& options) override {
    shows.push_back(p);
    last_options = options;
  }
  void set_banner_position(sdk::ads::BannerPosition p) override {
    banner_calls.push_back(p == sdk::ads::BannerPosition::TopCenter ? "position top-center"
                                                                    : "position other");
  }
  void show_banner(const std::string& p) override { banner_calls.push_back("show " + p); }
  void hide_banner(bool destroy) override {
    banner_calls.push_back(destroy ? "hide destroy" : "hide");
  }
};

using ads_test::RewardListener;

// Member order matters here. The networks and the scope that installs them are declared before the
// world, so they are destroyed after it: a manager that goes down with the world can still undo
// its subscriptions on the shared rewarded video.
class ManagerWithFakes : public ::testing::Test {
 protected:
  ManagerWithFakes() { ads_test::register_types_once(); }

  // The manager wakes inside add_component, so by the time this returns it has claimed the
  // instance pointer if that was free, and has initialised Tessel. It has not started yet: the
  // rewarded video is fetched in the first frame that runs.
  MonetizationManager& make_manager(const std::string& name = "Ads") {
    auto& go = world.create_object(name);
    auto& m = go.add_component<MonetizationManager>();
    return m;
  }
  // The manager, past its first frame.
  MonetizationManager& started_manager() {
    auto& m = make_manager();
    // These ids are set after waking, so Tessel was initialised without this game id, which the
    // fake does not mind. The first network's units are read when an ad is requested.
    // InterstitialAdID keeps its default unless a test sets it.
    m.TesselGameId = "game";
    m.BannerAdID = "banner-unit";
    m.BigBannerAdID = "big-unit";
    m.RewardedAdID = "rewarded-unit";
    world.run_frames(1);
    return m;
  }

  std::shared_ptr<FakeFirst> first = std::make_shared<FakeFirst>();
  std::shared_ptr<FakeTessel> tessel = std::make_shared<FakeTessel>();
  sdk::ads::ScopedNetworks scope{first, tessel};
  creak_test::TestWorld test_world;
  engine::World& world = test_world.world();
};

// Registered names are looked up as plain strings, so the odd spellings, such as
// AssignBannerPoitions and ShowRewardeVideoAd, are part of what is checked. Correcting one in the
// class alone would break whatever refers to the operation by name.
TEST_F(ManagerWithFakes, FieldsAndOperationsAreRegisteredUnderTheirNames) {
  const engine::TypeInfo* type = engine::types().find("MonetizationManager");
  ASSERT_TRUE(type);
  for (const char* field : {"InterstitialAdID", "BannerAdID", "BigBannerAdID", "RewardedAdID",
                            "BannerAdPosition", "BannerAdPOSITIONS", "TesselGameId", "PlacementID"})
    EXPECT_TRUE(type->find_field(field)) << field;
  for (const char* method :
       {"showBannerAd", "ShowBigBannerAd", "HideBannerAd", "HideBigBanner", "AssignBannerPoitions",
        "LoadInterstitial", "RequestInterstitialAds", "showInterstitialAd", "LoadRewardedVideoAD",
        "RequestRewardBasedVideo", "ShowRewardeVideoAd", "RewardedVideoComplete",
        "ShowTesselInterstitial", "ShowTesselRewardedVideo", "ShowTesselBanner", "HideTesselBanner",
        "ShowInterstitialMediation", "ShowGoogleInterstitialMediation",
        "ShowRewardedVideoMediation"})
    EXPECT_TRUE(type->find_method(method)) << method;
  // The enum is found by its C++ type, and its values by name. TopLeft has to stay 5, in line with
  // the number given in the enum itself.
  const engine::EnumInfo* pos = engine::types().find_enum(typeid(BannerAdPos));
  ASSERT_TRUE(pos);
  EXPECT_EQ(*pos->value_of("TopLeft"), 5);
}

// No frame has run, so these are the values from the class after waking alone. The two position
// fields start out different, Bottom and BottomRight, which shows that waking does not derive one
// from the other.
TEST_F(ManagerWithFakes, DefaultsAsConfiguredForThePublisher) {
  auto& m = make_manager();
  EXPECT_EQ(m.InterstitialAdID, "house-interstitial");
  EXPECT_EQ(m.PlacementID, "banner");
  EXPECT_EQ(MonetizationManager::RewardedPlacementId, "rewardedVideo");
  EXPECT_EQ(m.BannerAdPosition, BannerAdPos::Bottom);
  EXPECT_EQ(m.BannerAdPOSITIONS, AdPosition::BottomRight);
}

// The copy goes into another scene while the first manager lives in the persistent one. It
// initialises Tessel on waking, before its removal takes effect, so the count is 2 although the
// instance pointer has not moved.
TEST_F(ManagerWithFakes, FirstManagerPersistsAndALaterCopyDestroysItselfButInitialisesTessel) {
  auto& first_manager = make_manager("First");
  first_manager.TesselGameId = "game";
  EXPECT_EQ(MonetizationManager::instance, &first_manager);
  EXPECT_EQ(first_manager.game_object().scene(), &world.persistent_scene());
  ASSERT_EQ(tessel->inits.size(), 1u);
  EXPECT_EQ(tessel->inits[0].test_mode, false);
  EXPECT_EQ(tessel->inits[0].per_placement, false);
  world.run_frames(1);
  EXPECT_EQ(first->rewarded.on_ad_loaded.size(), 1u);

  world.create_scene("Later");
  world.set_active_scene(*world.find_scene("Later"));
  auto& copy = world.create_object("Copy");
  copy.add_component<MonetizationManager>().TesselGameId = "other";
  EXPECT_EQ(tessel->inits.size(), 2u);
  EXPECT_EQ(MonetizationManager::instance, &first_manager);
  world.run_frames(1);
  EXPECT_EQ(world.find("Copy"), nullptr);
  EXPECT_EQ(MonetizationManager::instance, &first_manager);
  // Only the survivor ever subscribed.
  EXPECT_EQ(first->rewarded.on_ad_loaded.size(), 1u);
  // One subscriber on the first and on the last of the events is enough to show that the copy
  // added nothing: had it started before it was destroyed, both counts would be 2.
  EXPECT_EQ(first->rewarded.on_ad_completed.size(), 1u);
}

TEST_F(ManagerWithFakes, TheSurvivorSubscribesToAllEightRewardedEventsBeforeItsFirstFrame) {
  auto& m = make_manager();
  // The pointer is null until the manager starts. Code that runs before the first frame therefore
  // cannot go through this field to reach the shared video.
  EXPECT_EQ(m.rewardBasedVideoAd, nullptr);
  world.run_frames(1);
  EXPECT_EQ(m.rewardBasedVideoAd, &first->rewarded);
  auto& r = first->rewarded;
  for (std::size_t n :
       {r.on_ad_loaded.size(), r.on_ad_failed_to_load.size(), r.on_ad_opening.size(),
        r.on_ad_started.size(), r.on_ad_rewarded.size(), r.on_ad_closed.size(),
        r.on_ad_leaving_application.size(), r.on_ad_completed.size()})
    EXPECT_EQ(n, 1u);
  // The shared video outlives the manager, so a subscription left behind would call into a
  // destroyed object at the next event. The destruction is carried out during the frame that
  // follows.
  world.destroy(m.game_object());
  world.run_frames(1);
  EXPECT_EQ(r.on_ad_loaded.size(), 0u);
}

TEST_F(ManagerWithFakes, RewardedHandlersWriteTheirLines) {
  started_manager();
  auto& r = first->rewarded;
  engine::log::Capture log;
  r.on_ad_loaded.raise(r, {});
  r.on_ad_failed_to_load.raise(r, AdFailedToLoadEventArgs{"No fill"});
  r.on_ad_opening.raise(r, {});
  r.on_ad_started.raise(r, {});
  r.on_ad_rewarded.raise(r, sdk::ads::Reward{"coins", 10});
  r.on_ad_rewarded.raise(r, sdk::ads::Reward{"gems", 0.5});
  r.on_ad_closed.raise(r, {});
  r.on_ad_leaving_application.raise(r, {});
  r.on_ad_completed.raise(r, {});
  // The second reward writes its own line first and is then turned down as a duplicate, since no
  // new show came between the two. Amounts print without padding, as 10 and 0.5. The failed load
  // adds a retry line with the first wait, 2 s.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "HandleRewardBasedVideoLoaded event received",
                             "HandleRewardBasedVideoFailedToLoad event received with message: "
                             "No fill",
                             "Rewarded video load failed; trying again in 2 s",
                             "HandleRewardBasedVideoOpened event received",
                             "HandleRewardBasedVideoStarted event received",
                             "HandleRewardBasedVideoRewarded event received for 10 coins",
                             "HandleRewardBasedVideoRewarded event received for 0.5 gems",
                             "Rewarded video: the reward for this video was already granted",
                             "HandleRewardBasedVideoClosed event received",
                             "HandleRewardBasedVideoLeftApplication event received",
                             "Rewarded video completed: the first network grants its reward",
                         }));
}

// The handlers are called directly with a banner as the sender. It is not the manager's current
// interstitial, so the failed interstitial load writes its one line and plans no retry; a retry
// would add a line to the log.
TEST_F(ManagerWithFakes, UnsubscribedHandlersWriteTheirLines) {
  auto& m = make_manager();
  FakeBanner sender;
  engine::log::Capture log;
  m.HandleAdLoaded(sender, {});
  m.HandleAdFailedToLoad(sender, {"Unknown ad unit id: x"});
  m.HandleAdOpened(sender, {});
  m.HandleAdClosed(sender, {});
  m.HandleAdLeftApplication(sender, {});
  m.HandleInterstitialLoaded(sender, {});
  m.HandleInterstitialFailedToLoad(sender, {"No fill"});
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{
                "HandleAdLoaded event received",
                "HandleFailedToReceiveAd event received with message: Unknown ad unit id: x",
                "HandleAdOpened event received", "HandleAdClosed event received",
                "HandleAdLeftApplication event received", "HandleInterstitialLoaded event received",
                "HandleInterstitialFailedToLoad event received with message: No fill"}));
}

// The message goes down from the manager's own object: a listener on it and one on its child hear
// it, one on an unrelated object does not. No show is needed first, because the granted flag
// starts out false.
TEST_F(ManagerWithFakes, AGrantedRewardMessagesTheObjectAndItsChildrenAndRequestsTheNext) {
  auto& m = started_manager();
  auto& own = m.game_object().add_component<RewardListener>();
  auto& child = world.create_object("Child", &m.transform());
  auto& in_child = child.add_component<RewardListener>();
  auto& elsewhere = world.create_object("Elsewhere").add_component<RewardListener>();
  first->rewarded.on_ad_rewarded.raise(first->rewarded, sdk::ads::Reward{"coins", 1});
  EXPECT_EQ(own.calls, 1);
  EXPECT_EQ(in_child.calls, 1);
  EXPECT_EQ(elsewhere.calls, 0);
  EXPECT_EQ(first->rewarded.loads, std::vector<std::string>{"rewarded-unit"});
}

TEST_F(ManagerWithFakes, OneRewardEventPerFirstNetworkVideoHoweverOftenTheRewardArrives) {
  auto& m = started_manager();
  auto& listener = m.game_object().add_component<RewardListener>();
  int completed = 0;
  m.OnRewardedVideoCompleted.add_listener([&] { ++completed; });
  auto& r = first->rewarded;
  // The fake stays loaded after a show, so the three shows in this test need no further loads to
  // get through.
  r.loaded = true;
  m.ShowRewardeVideoAd();
  r.on_ad_opening.raise(r, {});
  r.on_ad_completed.raise(r, {});  // completion alone grants nothing: the reward does
  EXPECT_EQ(completed, 0);
  r.on_ad_rewarded.raise(r, sdk::ads::Reward{"coins", 1});
  r.on_ad_rewarded.raise(r, sdk::ads::Reward{"coins", 1});
  r.on_ad_closed.raise(r, {});
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(r.loads.size(), 1u);  // one reload, not one per duplicate

  // The next video earns its own reward; one closed early earns none.
  m.ShowRewardedVideoMediation();
  // Tessel has nothing ready here, so mediation goes to the first network. That new show clears
  // the granted flag, and the next reward counts: the total goes from 1 to 2.
  r.on_ad_opening.raise(r, {});
  r.on_ad_rewarded.raise(r, sdk::ads::Reward{"coins", 1});
  EXPECT_EQ(completed, 2);
  // The third video is opened and closed with no reward event. Closing by itself must raise
  // nothing, so the total stays at 2.
  m.ShowRewardeVideoAd();
  r.on_ad_opening.raise(r, {});
  r.on_ad_closed.raise(r, {});
  EXPECT_EQ(completed, 2);
}

// The first answer to a show settles it. Skipped and then Finished gives 0 rewards, Failed and
// then Finished gives 0, and Finished twice gives 1. A repeated answer can neither add a reward
// nor turn a skipped video into a watched one.
TEST_F(ManagerWithFakes, TesselRaisesTheRewardEventOnlyForAFinishedVideoAndOnlyOnce) {
  auto& m = started_manager();
  int completed = 0;
  m.OnRewardedVideoCompleted.add_listener([&] { ++completed; });
  tessel->ready["rewardedVideo"] = true;
  for (auto [result, expected] :
       std::vector<std::pair<sdk::ads::ShowResult, int>>{{sdk::ads::ShowResult::Skipped, 0},
                                                         {sdk::ads::ShowResult::Failed, 0},
                                                         {sdk::ads::ShowResult::Finished, 1}}) {
    completed = 0;
    m.ShowRewardedVideoMediation();
    ASSERT_TRUE(tessel->last_options.result_callback);
    // The callback is copied out of the options, so both calls go to the callback of the same show
    // even if the stored options were replaced meanwhile.
    auto callback = tessel->last_options.result_callback;
    callback(result);
    callback(sdk::ads::ShowResult::Finished);  // a repeated answer for the same show
    EXPECT_EQ(completed, expected) << sdk::ads::result_name(result);
  }
}

TEST_F(ManagerWithFakes, BannersAreCreatedAtTheirSizesAndPlacesAndReplacedCleanly) {
  auto& m = started_manager();
  m.BannerAdPosition = BannerAdPos::TopLeft;  // the small banner stands bottom-right regardless
  engine::log::Capture log;
  m.showBannerAd();
  m.ShowBigBannerAd();
  ASSERT_EQ(first->banners.size(), 2u);
  auto small = first->banners[0];
  auto big = first->banners[1];
  EXPECT_EQ(small->unit, "banner-unit");
  EXPECT_EQ(small->size, sdk::ads::kBannerSize);
  // BannerAdPosition was set to TopLeft above without calling AssignBannerPoitions. The small
  // banner still comes out at BottomRight, and the big one at TopRight.
  EXPECT_EQ(small->position, AdPosition::BottomRight);
  EXPECT_EQ(small->loads, 1);
  EXPECT_EQ(big->unit, "big-unit");
  EXPECT_EQ(big->size, sdk::ads::kMediumRectangleSize);
  EXPECT_EQ(big->position, AdPosition::TopRight);
  EXPECT_EQ(big->loads, 1);
  EXPECT_EQ(m.bannerAd, small);
  EXPECT_EQ(m.BigBanner, big);

  // Showing again creates a third banner and destroys the first. Without that the old banner would
  // stay on screen with nothing in the manager pointing to it. The big banner is separate and is
  // not affected.
  m.showBannerAd();
  EXPECT_TRUE(small->destroyed);
  EXPECT_EQ(m.bannerAd, first->banners[2]);

  m.HideBannerAd();
  m.HideBigBanner();
  EXPECT_TRUE(first->banners[2]->hidden);
  EXPECT_TRUE(first->banners[2]->destroyed);
  EXPECT_TRUE(big->hidden);
  EXPECT_TRUE(big->destroyed);
  EXPECT_EQ(m.bannerAd, first->banners[2]);  // still referenced until the next show
  // The lines are compared character by character, including the space that the big banner's line
  // begins with.
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{"Banner Show Hona Chahia", " big Banner Show Hona Chahia",
                                      "Banner Show Hona Chahia", "Banner Destroyed",
                                      "Banner Big Destroyed"}));
}

// Both banner pointers are still null here. Hiding has to check for that before it calls the
// banner, and it writes its line either way.
TEST_F(ManagerWithFakes, HidingBannersThatWereNeverShownOnlyLogs) {
  auto& m = started_manager();
  engine::log::Capture log;
  m.HideBannerAd();
  m.HideBigBanner();
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"Banner Destroyed", "Banner Big Destroyed"}));
}

TEST_F(ManagerWithFakes, AssignBannerPoitionsMapsEachValueAndLeavesOthersAlone) {
  auto& m = make_manager();
  const std::vector<std::pair<int, AdPosition>> cases = {
      {0, AdPosition::Bottom},  {1, AdPosition::BottomLeft}, {2, AdPosition::BottomRight},
      {3, AdPosition::Center},  {4, AdPosition::Top},        {5, AdPosition::TopLeft},
      {6, AdPosition::TopRight}};
  for (auto [value, expected] : cases) {
    // The field first gets a value other than the expected one, so a mapping that did nothing
    // would be noticed. Value 4 maps to Top and so starts from Bottom; the others start from Top.
    m.BannerAdPOSITIONS = value == 4 ? AdPosition::Bottom : AdPosition::Top;
    m.BannerAdPosition = static_cast<BannerAdPos>(value);
    m.AssignBannerPoitions();
    EXPECT_EQ(m.BannerAdPOSITIONS, expected) << value;
  }
  // These numbers match no enumerator. The cast is still well defined, because the enum is stored
  // as an int, so odd scene data can bring such a value in. The mapping then has to leave the
  // position as it was, here Center.
  for (int value : {-1, 7, 100}) {
    m.BannerAdPOSITIONS = AdPosition::Center;
    m.BannerAdPosition = static_cast<BannerAdPos>(value);
    m.AssignBannerPoitions();
    EXPECT_EQ(m.BannerAdPOSITIONS, AdPosition::Center) << value;
  }
}

TEST_F(ManagerWithFakes, InterstitialRequestReplacesAndReleasesTheEarlierOne) {
  auto& m = started_manager();
  m.InterstitialAdID = "inter-unit";
  m.LoadInterstitial();
  ASSERT_EQ(first->interstitials.size(), 1u);
  auto one = first->interstitials[0];
  EXPECT_EQ(one->unit, "inter-unit");
  EXPECT_EQ(one->loads, 1);
  // One subscription per ad matters, because a close loads the next interstitial: a second
  // subscriber would run the handler twice for one close.
  EXPECT_EQ(one->on_ad_closed.size(), 1u);
  // The new request destroys the ad it replaces. The local pointer keeps the old fake alive, so
  // its flag can still be read after the manager has let go of it.
  m.RequestInterstitialAds();
  EXPECT_TRUE(one->destroyed);
  EXPECT_EQ(m.interstitial, first->interstitials[1]);

  // Closing the interstitial loads the next one at once.
  auto two = first->interstitials[1];
  two->on_ad_closed.raise(*two, {});
  ASSERT_EQ(first->interstitials.size(), 3u);
  EXPECT_EQ(first->interstitials[2]->loads, 1);
  EXPECT_EQ(m.interstitial, first->interstitials[2]);
}

TEST_F(ManagerWithFakes, ShowInterstitialAdShowsWhenLoadedElseRequests) {
  auto& m = started_manager();
  m.LoadInterstitial();
  engine::log::Capture log;
  // Asking for a show with nothing ready starts a new request in place of the pending one, so the
  // first ad is replaced without having been shown. No line is logged, as that belongs to a real
  // show.
  m.showInterstitialAd();  // not loaded yet
  EXPECT_EQ(first->interstitials.size(), 2u);
  EXPECT_EQ(first->interstitials[0]->shows, 0);
  first->interstitials[1]->loaded = true;
  m.showInterstitialAd();
  EXPECT_EQ(first->interstitials[1]->shows, 1);
  EXPECT_EQ(log.texts(), std::vector<std::string>{"SHOW AD XXX"});
}

// With nothing loaded, the call turns into a load and shows nothing. Once the ad is ready it is
// shown, and the load count stays at 1: a show alone does not ask for the next video, which is
// left to the events that follow.
TEST_F(ManagerWithFakes, ShowRewardeVideoAdShowsWhenLoadedElseRequests) {
  auto& m = started_manager();
  m.ShowRewardeVideoAd();
  EXPECT_EQ(first->rewarded.shows, 0);
  EXPECT_EQ(first->rewarded.loads, std::vector<std::string>{"rewarded-unit"});
  first->rewarded.loaded = true;
  m.ShowRewardeVideoAd();
  EXPECT_EQ(first->rewarded.shows, 1);
  EXPECT_EQ(first->rewarded.loads.size(), 1u);
}

// The manager's own pointer is still null before the first frame, so the load has to fetch the
// shared video from the network. The start that follows must still end with one subscription and
// not two.
TEST_F(ManagerWithFakes, ARewardedLoadBeforeTheFirstFrameGoesToTheSharedObject) {
  auto& m = make_manager();
  m.RewardedAdID = "rewarded-unit";
  m.LoadRewardedVideoAD();
  EXPECT_EQ(first->rewarded.loads, std::vector<std::string>{"rewarded-unit"});
  world.run_frames(1);
  EXPECT_EQ(first->rewarded.on_ad_loaded.size(), 1u);
}

// One row of a mediation table. Here second means Tessel and first the first network; the
// remaining fields give the shows and log lines expected for that combination. Tessel's shows are
// split into the default placement's count and the list of named ones.
struct MediationCase {
  bool second_ready;
  bool first_ready;
  int tessel_default_shows;
  std::vector<std::string> tessel_shows;
  int first_shows;
  std::vector<std::string> log;
};

void run_case(ManagerWithFakes& fixture, MonetizationManager& m, FakeFirst& first,
              FakeTessel& tessel, void (MonetizationManager::*operation)(),
              const std::string& placement, bool rewarded, const MediationCase& c) {
  (void)fixture;
  // Assigning a fresh value clears the counts, readiness and options but keeps the same object, so
  // the network already installed in the fixture stays valid. The readiness for this row has to be
  // set after it.
  tessel = FakeTessel{};
  tessel.ready[placement] = c.second_ready;
  first.rewarded.loaded = c.first_ready;
  first.rewarded.shows = 0;
  first.interstitials_loaded = c.first_ready;
  // Each row gets a new interstitial, made after the flag is set so that it takes on the readiness
  // of this row. The log capture starts later, so this request cannot add lines to it.
  m.LoadInterstitial();
  auto& inter = *first.interstitials.back();
  engine::log::Capture log;
  (m.*operation)();
  EXPECT_EQ(tessel.default_shows, c.tessel_default_shows);
  EXPECT_EQ(tessel.shows, c.tessel_shows);
  // The first network's shows are counted on the shared rewarded video or on the newest
  // interstitial, depending on which kind of operation is being run.
  EXPECT_EQ(rewarded ? first.rewarded.shows : inter.shows, c.first_shows);
  EXPECT_EQ(log.texts(), c.log);
  EXPECT_TRUE(first.rewarded.loads.empty());  // mediation never loads
}

// When both are ready, Tessel gets the show and the first network gets none. The log tells the
// paths apart: with Tessel alone ready the line appears twice, with both ready once.
TEST_F(ManagerWithFakes, ShowInterstitialMediationPrefersTessel) {
  auto& m = started_manager();
  const std::vector<MediationCase> cases = {
      {true, false, 1, {}, 0, {"adddddddds", "adddddddds"}},
      {false, true, 0, {}, 1, {"adddddddds", "SHOW AD XXX"}},
      {true, true, 1, {}, 0, {"adddddddds"}},
      {false, false, 0, {}, 0, {"adddddddds"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.second_ready << " first " << c.first_ready);
    run_case(*this, m, *first, *tessel, &MonetizationManager::ShowInterstitialMediation, "", false,
             c);
  }
}

// The order is the reverse of the other interstitial operation. With both ready the first network
// shows and Tessel's count stays 0; Tessel gets its turn when the first network has nothing.
TEST_F(ManagerWithFakes, ShowGoogleInterstitialMediationPrefersTheFirstNetwork) {
  auto& m = started_manager();
  const std::vector<MediationCase> cases = {
      {true, false, 1, {}, 0, {}},
      {false, true, 0, {}, 1, {"SHOW AD XXX"}},
      {true, true, 0, {}, 1, {"SHOW AD XXX"}},
      {false, false, 0, {}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.second_ready << " first " << c.first_ready);
    run_case(*this, m, *first, *tessel, &MonetizationManager::ShowGoogleInterstitialMediation, "",
             false, c);
  }
}

// Tessel is asked by placement name here, so its shows turn up in the list and the default count
// stays 0 in all four rows. The first network is used in the one row where it alone is ready.
TEST_F(ManagerWithFakes, ShowRewardedVideoMediationPrefersTessel) {
  auto& m = started_manager();
  const std::vector<MediationCase> cases = {
      {true, false, 0, {"rewardedVideo"}, 0, {}},
      {false, true, 0, {}, 1, {"SHOW AD XXX"}},
      {true, true, 0, {"rewardedVideo"}, 0, {}},
      {false, false, 0, {}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.second_ready << " first " << c.first_ready);
    run_case(*this, m, *first, *tessel, &MonetizationManager::ShowRewardedVideoMediation,
             "rewardedVideo", true, c);
  }
}

// No interstitial was ever requested, so the manager's pointer is null and both operations have to
// cope with that. Tessel takes the first two calls. In the third neither network can show, and the
// count stays at 2.
TEST_F(ManagerWithFakes, InterstitialMediationBeforeAnyLoadShowsOnlyTessel) {
  auto& m = started_manager();
  tessel->ready[""] = true;
  m.ShowInterstitialMediation();
  m.ShowGoogleInterstitialMediation();
  EXPECT_EQ(tessel->default_shows, 2);
  tessel->ready[""] = false;
  m.ShowGoogleInterstitialMediation();
  EXPECT_EQ(tessel->default_shows, 2);
}

TEST_F(ManagerWithFakes, TesselShowsOnlyWhenReady) {
  auto& m = started_manager();
  m.ShowTesselInterstitial();
  m.ShowTesselRewardedVideo();
  EXPECT_EQ(tessel->default_shows, 0);
  EXPECT_TRUE(tessel->shows.empty());
  tessel->ready[""] = true;
  tessel->ready["rewardedVideo"] = true;
  m.ShowTesselInterstitial();
  m.ShowTesselRewardedVideo();
  EXPECT_EQ(tessel->default_shows, 1);
  EXPECT_EQ(tessel->shows, std::vector<std::string>{"rewardedVideo"});
  ASSERT_TRUE(tessel->last_options.result_callback);

  engine::log::Capture log;
  // The result goes through the callback that came with the rewarded show, not through a direct
  // call to the handler, which shows that the two are connected.
  tessel->last_options.result_callback(sdk::ads::ShowResult::Finished);
  EXPECT_EQ(log.texts(), std::vector<std::string>{"The ad was successfully shown."});
}

// A failed show is logged as an error and the other two results as information, so a player
// closing an ad early does not look like a fault. The capture is made anew for each result, so one
// record means one line per call.
TEST_F(ManagerWithFakes, HandleShowResultWritesOneLinePerResult) {
  auto& m = make_manager();
  struct Case {
    sdk::ads::ShowResult result;
    engine::log::Level level;
    std::string text;
  };
  const std::vector<Case> cases = {
      {sdk::ads::ShowResult::Failed, engine::log::Level::Error, "The ad failed to be shown."},
      {sdk::ads::ShowResult::Skipped, engine::log::Level::Info,
       "The ad was skipped before reaching the end."},
      {sdk::ads::ShowResult::Finished, engine::log::Level::Info, "The ad was successfully shown."},
  };
  for (const auto& c : cases) {
    engine::log::Capture log;
    m.HandleShowResult(c.result);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].level, c.level);
    EXPECT_EQ(log.records()[0].text, c.text);
  }
}

TEST_F(ManagerWithFakes, TesselBannerPollsEveryHalfSecondUntilReadyThenShowsAtTopCentre) {
  world.set_clock(std::make_unique<engine::FixedStepClock>(0.1));
  auto& m = started_manager();
  m.PlacementID = "banner";
  m.ShowTesselBanner();
  // The manager has run one frame, so the banner is asked for at 0.1 s and tested at 0.1, 0.6 and
  // 1.1 s. Twelve frames bring the time to 1.3 s; two more give 1.5 s and the next one 1.6 s, when
  // the test finds the placement ready.
  world.run_frames(12);
  EXPECT_TRUE(tessel->banner_calls.empty());
  tessel->ready["banner"] = true;
  world.run_frames(2);
  EXPECT_TRUE(tessel->banner_calls.empty());  // the next test is at 1.6 s
  world.run_frames(1);
  EXPECT_EQ(tessel->banner_calls, (std::vector<std::string>{"position top-center", "show banner"}));
  // Two more seconds hold several polling times, but no call is added: the polling ends once the
  // banner has been shown.
  world.run_frames(20);
  EXPECT_EQ(tessel->banner_calls.size(), 2u);
  m.HideTesselBanner();
  EXPECT_EQ(tessel->banner_calls.back(), "hide");
}

TEST_F(ManagerWithFakes, TesselBannerTestsAtOnceAndWaitsInScaledTime) {
  world.set_clock(std::make_unique<engine::FixedStepClock>(0.1));
  auto& m = started_manager();
  tessel->ready["banner"] = true;
  // The first readiness test runs inside the call itself, without waiting for a frame or for the
  // half second.
  m.ShowTesselBanner();  // ready: shown before any frame passes
  EXPECT_EQ(tessel->banner_calls, (std::vector<std::string>{"position top-center", "show banner"}));

  tessel->banner_calls.clear();
  tessel->ready["banner"] = false;
  m.ShowTesselBanner();
  world.set_time_scale(0);
  tessel->ready["banner"] = true;
  world.run_frames(30);  // the half-second wait stands still
  EXPECT_TRUE(tessel->banner_calls.empty());
  // At half speed a 0.1 s frame adds 0.05 s of scaled time. Nine frames give 0.45 s, short of the
  // half second; two more give 0.55 s, clearly past it, so rounding in the sum cannot decide the
  // result.
  world.set_time_scale(0.5f);
  world.run_frames(9);  // 0.45 s of scaled time
  EXPECT_TRUE(tessel->banner_calls.empty());
  world.run_frames(2);
  EXPECT_EQ(tessel->banner_calls, (std::vector<std::string>{"position top-center", "show banner"}));
}

// ---- with the house networks -------------------------------------------------------------------

class ManagerWithHouseAds : public ::testing::Test {
 protected:
  // Installs the house networks and the recording presenter before the manager is created, because
  // the manager initialises Tessel as it wakes. The final frame runs its start, so tests begin
  // with the rewarded events subscribed and the unit ids in place.
  ManagerWithHouseAds() {
    ads_test::register_types_once();
    world.set_clock(std::make_unique<engine::FixedStepClock>(0.1));
    sdk::ads::HouseAdConfig config;
    config.first = {1, 0.5, 5};
    config.tessel = {0, 0.5, 5};  // Tessel never fills: the first network serves everything
    config.units = {{"banner", sdk::ads::AdFormat::Banner, {}},
                    {"big", sdk::ads::AdFormat::Banner, {}},
                    {"inter", sdk::ads::AdFormat::Interstitial, {}},
                    {"reward", sdk::ads::AdFormat::Rewarded, {"coins", 10}}};
    config.game_ids = {"game"};
    config.placements = {{"video", sdk::ads::AdFormat::Interstitial, {}},
                         {"rewardedVideo", sdk::ads::AdFormat::Rewarded, {}}};
    config.default_placement = "video";
    sdk::ads::Creative full{"f", sdk::ads::AdFormat::Interstitial, "Full", "", "", ""};
    sdk::ads::Creative banner{"b", sdk::ads::AdFormat::Banner, "Banner", "", "", ""};
    sdk::ads::Creative rewarded{"r", sdk::ads::AdFormat::Rewarded, "Reward", "", "", ""};
    // The rewarded video lasts 2 s. Tests that watch it to the end therefore run a little longer,
    // and tests that skip it close it before that.
    rewarded.seconds = 2;
    config.creatives = {full, banner, rewarded};
    presenter = &ads_test::install_recorded_house_ads(world, config);

    auto& go = world.create_object("Ads");
    manager = &go.add_component<MonetizationManager>();
    manager->TesselGameId = "game";
    manager->BannerAdID = "banner";
    manager->BigBannerAdID = "big";
    manager->InterstitialAdID = "inter";
    manager->RewardedAdID = "reward";
    world.run_frames(1);
  }
  // Ten frames make a second. The added half rounds to the nearest frame, so a product that falls
  // just short of a whole number does not lose one: 2.1 s is 21 frames.
  void run_seconds(double s) { world.run_frames(static_cast<int>(s * 10 + 0.5)); }

  creak_test::TestWorld test_world;
  engine::World& world = test_world.world();
  sdk::ads::RecordingPresenter* presenter = nullptr;
  MonetizationManager* manager = nullptr;
};

TEST_F(ManagerWithHouseAds, HideBannerAdTakesTheBannerOffTheScreen) {
  manager->showBannerAd();
  manager->ShowBigBannerAd();
  run_seconds(1);
  ASSERT_EQ(presenter->banners().size(), 2u);
  manager->HideBannerAd();
  // The banner has to be gone as soon as the call returns, with no frame in between. The one left
  // is 300 wide, so the right one was taken down.
  ASSERT_EQ(presenter->banners().size(), 1u);
  EXPECT_EQ(presenter->banners().begin()->second.layout.width, 300);
  manager->HideBigBanner();
  EXPECT_TRUE(presenter->banners().empty());
}

TEST_F(ManagerWithHouseAds, ABannerShownTwiceLeavesOneOnScreen) {
  manager->showBannerAd();
  // The second before the repeated show is long enough for the first banner to load and appear.
  // What is tested is therefore the replacement of a visible banner and not of one still loading.
  run_seconds(1);
  manager->showBannerAd();
  run_seconds(1);
  ASSERT_EQ(presenter->banners().size(), 1u);
  EXPECT_EQ(presenter->banners().begin()->second.layout,
            (sdk::ads::BannerLayout{sdk::ads::ScreenAnchor::BottomRight, 320, 50}));
}

TEST_F(ManagerWithHouseAds, TheBannersGoWithTheManager) {
  manager->showBannerAd();
  manager->ShowBigBannerAd();
  run_seconds(1);
  ASSERT_EQ(presenter->banners().size(), 2u);
  // The network and presenter stay when the manager goes, so banners it did not destroy on its way
  // out would remain on screen with no owner.
  world.destroy(manager->game_object());
  world.run_frames(1);
  EXPECT_TRUE(presenter->banners().empty());
}

TEST_F(ManagerWithHouseAds, ClosingTheInterstitialLoadsTheNextOne) {
  manager->LoadInterstitial();
  run_seconds(1);
  manager->ShowInterstitialMediation();
  ASSERT_TRUE(presenter->fullscreen());
  // Holding the shown ad keeps it alive, so the comparison below is between two existing objects:
  // a freed address could otherwise be used again for the new ad.
  auto shown = manager->interstitial;
  ASSERT_TRUE(presenter->press_close());
  world.run_frames(1);  // the closed event arrives
  EXPECT_NE(manager->interstitial, shown);
  // The next load was asked for on closing but takes 0.5 s, so right after the event the new ad is
  // there and not yet ready.
  EXPECT_FALSE(manager->interstitial->is_loaded());
  run_seconds(0.5);
  EXPECT_TRUE(manager->interstitial->is_loaded());
}

TEST_F(ManagerWithHouseAds, AWatchedRewardedVideoRewardsAndLoadsTheNext) {
  auto& listener = manager->game_object().add_component<RewardListener>();
  engine::log::Capture log;
  manager->LoadRewardedVideoAD();
  run_seconds(1);
  manager->ShowRewardedVideoMediation();
  ASSERT_TRUE(presenter->fullscreen());
  run_seconds(2.1);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_TRUE(log.contains("HandleRewardBasedVideoRewarded event received for 10 coins"));
  // At 2.1 s the video has ended and the next load is on its way but unanswered. Half a second
  // later it is ready, without the test having asked for it.
  EXPECT_FALSE(manager->rewardBasedVideoAd->is_loaded());
  run_seconds(0.5);
  EXPECT_TRUE(manager->rewardBasedVideoAd->is_loaded());
  auto texts = log.texts();
  // The reward comes after the completion and before the close. One loaded line follows the close,
  // so the reward and the close together led to a single new load.
  std::vector<std::string> expected = {
      "HandleRewardBasedVideoLoaded event received",
      "SHOW AD XXX",
      "HandleRewardBasedVideoOpened event received",
      "HandleRewardBasedVideoStarted event received",
      "Rewarded video completed: the first network grants its reward",
      "HandleRewardBasedVideoRewarded event received for 10 coins",
      "HandleRewardBasedVideoClosed event received",
      "HandleRewardBasedVideoLoaded event received",
  };
  EXPECT_EQ(texts, expected);
}

TEST_F(ManagerWithHouseAds, TheRewardEventFollowsAWatchedVideoAndNotOneSkipped) {
  int completed = 0;
  manager->OnRewardedVideoCompleted.add_listener([&] { ++completed; });
  manager->LoadRewardedVideoAD();
  run_seconds(1);
  manager->ShowRewardedVideoMediation();
  ASSERT_TRUE(presenter->fullscreen());
  run_seconds(1);
  ASSERT_TRUE(presenter->press_close());  // skipped half-way
  run_seconds(0.2);
  EXPECT_EQ(completed, 0);

  manager->LoadRewardedVideoAD();
  run_seconds(1);
  manager->ShowRewardedVideoMediation();
  ASSERT_TRUE(presenter->fullscreen());
  run_seconds(2.1);
  EXPECT_FALSE(presenter->fullscreen());
  EXPECT_EQ(completed, 1);
  // Three more seconds leave time for a late or repeated event, which must not raise the count
  // above 1.
  run_seconds(3);
  EXPECT_EQ(completed, 1);
}

TEST_F(ManagerWithHouseAds, ATesselVideoWatchedToItsEndRaisesTheRewardEventOnce) {
  auto& house = sdk::ads::house_ads(world);
  auto config = house.config();
  // The fixture keeps Tessel from filling. It is made to fill here, so that mediation prefers it
  // over the first network for the rest of the test.
  config.tessel.fill = 1;
  house.configure(config);
  // The fixture's manager woke before it had a game id.
  sdk::ads::networks().tessel.initialize("game", false, false);
  run_seconds(1);
  ASSERT_TRUE(sdk::ads::networks().tessel.is_ready("rewardedVideo"));
  int completed = 0;
  manager->OnRewardedVideoCompleted.add_listener([&] { ++completed; });
  manager->ShowRewardedVideoMediation();
  ASSERT_TRUE(presenter->fullscreen());
  ASSERT_TRUE(presenter->press_close());
  run_seconds(0.5);
  // Closing the video at once reports a result other than finished, so nothing is raised. The next
  // second gives Tessel time to have the placement ready again for the video that is watched to
  // its end.
  EXPECT_EQ(completed, 0);
  run_seconds(1);
  ASSERT_TRUE(sdk::ads::networks().tessel.is_ready("rewardedVideo"));
  manager->ShowRewardedVideoMediation();
  run_seconds(2.5);
  EXPECT_EQ(completed, 1);
}

// A unit the network does not know is treated like an ad that did not fill: the message is logged
// and a retry planned. The test stops after 1 s, before the 2 s wait is over, so one failure is
// all the log holds.
TEST_F(ManagerWithHouseAds, AnUnknownUnitFailsWithTheNetworksMessage) {
  manager->RewardedAdID = "missing";
  engine::log::Capture log;
  manager->RequestRewardBasedVideo();
  run_seconds(1);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "HandleRewardBasedVideoFailedToLoad event received with message: "
                             "Unknown ad unit id: missing",
                             "Rewarded video load failed; trying again in 2 s"}));
}

// ---- ads that keep coming after a miss ------------------------------------------------------

TEST_F(ManagerWithHouseAds, FailedLoadsAreTriedAgainAfterAGrowingWaitUntilOneFills) {
  auto& house = sdk::ads::house_ads(world);
  auto config = house.config();
  config.first.fill = 0;
  house.configure(config);
  engine::log::Capture log;
  manager->LoadInterstitial();
  manager->LoadRewardedVideoAD();
  run_seconds(0.6);  // both answered "No fill" after 0.5 s
  run_seconds(2.5);  // tried again after 2 s, and missed again
  run_seconds(4.5);  // and after 4 s
  // The misses come at about 0.5, 3 and 7.5 s, as each load takes 0.5 s and the waits before the
  // retries are 2 and 4 s. Filling is switched on at 7.6 s; the next try follows the 8 s wait, at
  // about 15.5 s, and is answered by 16 s.
  config.first.fill = 1;
  house.configure(config);
  run_seconds(8.6);  // the wait after the third miss, then the load's own time
  // The interstitial was asked for first, so its lines come before the rewarded video's in each
  // round. Its final success writes no line here and is checked through is_loaded instead.
  const std::vector<std::string> expected = {
      "HandleInterstitialFailedToLoad event received with message: No fill",
      "Interstitial load failed; trying again in 2 s",
      "HandleRewardBasedVideoFailedToLoad event received with message: No fill",
      "Rewarded video load failed; trying again in 2 s",
      "HandleInterstitialFailedToLoad event received with message: No fill",
      "Interstitial load failed; trying again in 4 s",
      "HandleRewardBasedVideoFailedToLoad event received with message: No fill",
      "Rewarded video load failed; trying again in 4 s",
      "HandleInterstitialFailedToLoad event received with message: No fill",
      "Interstitial load failed; trying again in 8 s",
      "HandleRewardBasedVideoFailedToLoad event received with message: No fill",
      "Rewarded video load failed; trying again in 8 s",
      "HandleRewardBasedVideoLoaded event received"};
  EXPECT_EQ(log.texts(), expected);
  ASSERT_TRUE(manager->interstitial);
  EXPECT_TRUE(manager->interstitial->is_loaded());
  EXPECT_TRUE(manager->rewardBasedVideoAd->is_loaded());

  // A success starts the count again: the next miss waits 2 s.
  config.first.fill = 0;
  house.configure(config);
  log.clear();
  manager->RequestRewardBasedVideo();
  run_seconds(0.6);
  EXPECT_EQ(log.texts().back(), "Rewarded video load failed; trying again in 2 s");
}

TEST_F(ManagerWithFakes, TheWaitDoublesUpToAMinuteAndANewerLoadSupersedesAPendingRetry) {
  // With quarter-second frames, four frames make a second, which is what the frame counts below
  // multiply by.
  world.set_clock(std::make_unique<engine::FixedStepClock>(0.25));
  auto& m = started_manager();
  auto& r = first->rewarded;
  engine::log::Capture log;
  // The failures come with no time passing between them, so each one counts up the row before any
  // retry is due. From the sixth on the wait stays at 64 s.
  for (int i = 0; i < 8; ++i) r.on_ad_failed_to_load.raise(r, AdFailedToLoadEventArgs{"No fill"});
  std::vector<std::string> waits;
  // Keeps the retry lines and cuts out what follows the word in, so that the waits can be compared
  // on their own.
  for (const auto& line : log.texts())
    if (line.rfind("Rewarded video load failed", 0) == 0)
      waits.push_back(line.substr(line.find(" in ") + 4));
  EXPECT_EQ(waits, (std::vector<std::string>{"2 s", "4 s", "8 s", "16 s", "32 s", "64 s", "64 s",
                                             "64 s"}));
  // Every one of those retries was superseded by the one after it; and a load asked for by
  // the game supersedes the last.
  m.RequestRewardBasedVideo();
  // The list is cleared after the game's own request, so what is recorded from here on can only
  // come from a retry. The 280 frames that follow make 70 s, longer than the longest wait.
  r.loads.clear();
  world.run_frames(4 * 70);
  EXPECT_TRUE(r.loads.empty());

  // The game's request replaced the pending retry but did not reset the count of failures, so this
  // miss waits 64 s again. After 254 frames, 63.5 s, nothing has been asked for; after 257 frames,
  // 64.25 s, exactly one load has.
  r.on_ad_failed_to_load.raise(r, AdFailedToLoadEventArgs{"No fill"});
  world.run_frames(4 * 64 - 2);
  EXPECT_TRUE(r.loads.empty());
  world.run_frames(3);
  EXPECT_EQ(r.loads, std::vector<std::string>{"rewarded-unit"});
}

// A skipped video earns no reward, so the request for the next one cannot hang on the reward
// alone: the close has to make it too.
TEST_F(ManagerWithHouseAds, ASkippedRewardedVideoIsFollowedByTheNextOne) {
  manager->LoadRewardedVideoAD();
  run_seconds(1);
  manager->ShowRewardedVideoMediation();
  ASSERT_TRUE(presenter->fullscreen());
  ASSERT_TRUE(presenter->press_close());
  run_seconds(1);
  EXPECT_TRUE(manager->rewardBasedVideoAd->is_loaded());
}

TEST_F(ManagerWithFakes, LateAndRepeatedEventsOfAnOldInterstitialChangeNothing) {
  auto& m = started_manager();
  m.LoadInterstitial();
  auto one = first->interstitials[0];
  one->on_ad_closed.raise(*one, {});
  ASSERT_EQ(first->interstitials.size(), 2u);
  auto two = first->interstitials[1];
  two->loaded = true;
  // The manager has moved on to the second ad. Acting on this repeated close would throw away an
  // ad that is loaded and ready, and acting on the late failure would plan a retry that replaces
  // it.
  one->on_ad_closed.raise(*one, {});  // the same close again
  one->on_ad_failed_to_load.raise(*one, AdFailedToLoadEventArgs{"late"});
  EXPECT_EQ(first->interstitials.size(), 2u);
  EXPECT_EQ(m.interstitial, two);
  EXPECT_FALSE(two->destroyed);
  // The current one's own close still brings the next.
  two->on_ad_closed.raise(*two, {});
  EXPECT_EQ(first->interstitials.size(), 3u);
}

TEST_F(ManagerWithFakes, ARewardSentTwiceIsGrantedOnceAndTheNextVideoLoadedOnce) {
  auto& m = started_manager();
  auto& listener = m.game_object().add_component<RewardListener>();
  auto& r = first->rewarded;
  r.loaded = true;
  m.ShowRewardeVideoAd();
  r.loads.clear();
  // The first of the two rewards asks for the next video. The second reward and both closes find
  // that this has been done, so one load is recorded.
  for (int i = 0; i < 2; ++i) r.on_ad_rewarded.raise(r, sdk::ads::Reward{"coins", 10});
  r.on_ad_closed.raise(r, {});
  r.on_ad_closed.raise(r, {});
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(r.loads.size(), 1u);
  // Closed before its reward (as some networks report it): one load all the same.
  m.ShowRewardeVideoAd();
  r.loads.clear();
  // The order is turned round here: the close comes first and asks for the load, and the reward is
  // still granted afterwards. This works because the granted flag is cleared by a new show and not
  // touched by a close.
  r.on_ad_closed.raise(r, {});
  r.on_ad_rewarded.raise(r, sdk::ads::Reward{"coins", 10});
  EXPECT_EQ(listener.calls, 2);
  EXPECT_EQ(r.loads.size(), 1u);
}

TEST_F(ManagerWithHouseAds, TheGameIsSilentWhileAFullScreenAdIsUp) {
  auto& audio = world.system<engine::AudioSystem>();
  // The volume is set to something other than full, so that putting it back to 1 in place of the
  // earlier value would be noticed.
  audio.set_volume(0.8f);
  auto& device = *audio.null_device();
  manager->LoadInterstitial();
  manager->LoadRewardedVideoAD();
  run_seconds(1);
  // Pairs a way of showing an ad with a way of ending it. The watched video is ended by letting
  // its 2 s run out; the interstitial and the skipped video are closed by hand.
  struct Case {
    const char* name;
    std::function<void()> show;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"interstitial", [&] { manager->ShowGoogleInterstitialMediation(); },
       [&] { ASSERT_TRUE(presenter->press_close()); }},
      {"rewarded, watched", [&] { manager->ShowRewardedVideoMediation(); },
       [&] { run_seconds(2.1); }},
      {"rewarded, skipped", [&] { manager->ShowRewardedVideoMediation(); },
       [&] { ASSERT_TRUE(presenter->press_close()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_seconds(1);  // the next one has loaded
    c.show();
    run_seconds(0.2);
    ASSERT_TRUE(presenter->fullscreen());
    // This reads the volume at the audio device, so it tests what would be heard and not just what
    // the manager asked for.
    EXPECT_EQ(device.listener().volume, 0.0f);
    c.end();
    run_seconds(0.2);
    EXPECT_FALSE(presenter->fullscreen());
    EXPECT_FLOAT_EQ(device.listener().volume, 0.8f);
  }
}

TEST_F(ManagerWithHouseAds, TesselAdsSilenceTheGameUntilTheirResult) {
  auto& house = sdk::ads::house_ads(world);
  auto config = house.config();
  config.tessel.fill = 1;
  house.configure(config);
  sdk::ads::networks().tessel.initialize("game", false, false);
  run_seconds(1);
  auto& audio = world.system<engine::AudioSystem>();
  // Covers both kinds of Tessel ad. The interstitial has no reward to report, but its result is
  // still needed, since that is what brings the sound back.
  const std::function<void()> shows[] = {[this] { manager->ShowInterstitialMediation(); },
                                         [this] { manager->ShowRewardedVideoMediation(); }};
  for (const auto& show : shows) {
    run_seconds(6);  // Tessel has its placements again
    show();
    run_seconds(0.2);
    ASSERT_TRUE(presenter->fullscreen());
    EXPECT_EQ(audio.volume(), 0.0f);
    // Both ads are closed before their end, so an ad that was not watched through must restore the
    // sound as well. The volume returns to 1, the value it had before the show.
    ASSERT_TRUE(presenter->press_close());
    run_seconds(0.2);
    EXPECT_EQ(audio.volume(), 1.0f);
  }
}

}  // namespace
}  // namespace game
