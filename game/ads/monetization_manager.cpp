#include "game/ads/monetization_manager.h"

#include <charconv>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "sdk/ads/networks.h"

namespace game {
namespace {

// A double in its shortest round-trip form: 10 -> "10", 0.5 -> "0.5".
std::string number_text(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}

sdk::ads::AdRequest empty_request() { return sdk::ads::AdRequest::Builder().build(); }

}  // namespace

engine::Ref<MonetizationManager> MonetizationManager::instance;

void MonetizationManager::awake() {
  engine::World& world = game_object().world();
  world.dont_destroy_on_load(game_object());
  if (!instance)
    instance = this;
  else
    world.destroy(game_object());  // takes effect at the end of the frame
  sdk::ads::networks().tessel.initialize(TesselGameId, false, false);
}

void MonetizationManager::start() {
  // A copy created between frames is still waiting for its destruction here.
  if (game_object().is_destroy_pending()) return;
  rewardBasedVideoAd = &sdk::ads::networks().first.rewarded_video();
  auto& video = *rewardBasedVideoAd;
  subscribe_rewarded(video.on_ad_loaded, &MonetizationManager::HandleRewardBasedVideoLoaded);
  subscribe_rewarded(video.on_ad_failed_to_load,
                     &MonetizationManager::HandleRewardBasedVideoFailedToLoad);
  subscribe_rewarded(video.on_ad_opening, &MonetizationManager::HandleRewardBasedVideoOpened);
  subscribe_rewarded(video.on_ad_started, &MonetizationManager::HandleRewardBasedVideoStarted);
  subscribe_rewarded(video.on_ad_rewarded, &MonetizationManager::HandleRewardBasedVideoRewarded);
  subscribe_rewarded(video.on_ad_closed, &MonetizationManager::HandleRewardBasedVideoClosed);
  subscribe_rewarded(video.on_ad_leaving_application,
                     &MonetizationManager::HandleRewardBasedVideoLeftApplication);
  subscribe_rewarded(video.on_ad_completed, &MonetizationManager::OnAddCompleteCalled);
}

void MonetizationManager::on_destroy() {
  for (auto& undo : rewarded_unsubscribe_) undo();
  rewarded_unsubscribe_.clear();
  // The ads this manager put up go with it.
  if (bannerAd) bannerAd->destroy();
  if (BigBanner) BigBanner->destroy();
  if (interstitial) interstitial->destroy();
}

template <class Args>
void MonetizationManager::subscribe_rewarded(
    sdk::ads::AdEvent<Args>& event,
    void (MonetizationManager::*handler)(sdk::ads::AdObject&, const Args&)) {
  engine::Ref<MonetizationManager> self(this);
  auto id = event.add([self, handler](sdk::ads::AdObject& sender, const Args& args) {
    if (MonetizationManager* manager = self.get()) (manager->*handler)(sender, args);
  });
  rewarded_unsubscribe_.push_back([&event, id] { event.remove(id); });
}

// ---- banners --------------------------------------------------------------------------------

void MonetizationManager::showBannerAd() {
  auto request = empty_request();
  // A banner left standing would stay on screen under the new one.
  if (bannerAd) bannerAd->destroy();
  bannerAd = sdk::ads::networks().first.create_banner_view(BannerAdID, sdk::ads::kBannerSize,
                                                           sdk::ads::AdPosition::BottomRight);
  bannerAd->load_ad(request);
  engine::log::info("Banner Show Hona Chahia");
}

void MonetizationManager::ShowBigBannerAd() {
  engine::log::info(" big Banner Show Hona Chahia");
  auto request = empty_request();
  if (BigBanner) BigBanner->destroy();
  BigBanner = sdk::ads::networks().first.create_banner_view(
      BigBannerAdID, sdk::ads::kMediumRectangleSize, sdk::ads::AdPosition::TopRight);
  BigBanner->load_ad(request);
}

void MonetizationManager::HideBannerAd() {
  engine::log::info("Banner Destroyed");
  if (!bannerAd) return;
  bannerAd->hide();
  bannerAd->destroy();
}

void MonetizationManager::HideBigBanner() {
  engine::log::info("Banner Big Destroyed");
  if (!BigBanner) return;
  BigBanner->hide();
  BigBanner->destroy();
}

void MonetizationManager::AssignBannerPoitions() {
  using sdk::ads::AdPosition;
  switch (BannerAdPosition) {
    case BannerAdPos::Bottom:
      BannerAdPOSITIONS = AdPosition::Bottom;
      break;
    case BannerAdPos::BottomLeft:
      BannerAdPOSITIONS = AdPosition::BottomLeft;
      break;
    case BannerAdPos::BottomRight:
      BannerAdPOSITIONS = AdPosition::BottomRight;
      break;
    case BannerAdPos::Center:
      BannerAdPOSITIONS = AdPosition::Center;
      break;
    case BannerAdPos::Top:
      BannerAdPOSITIONS = AdPosition::Top;
      break;
    case BannerAdPos::TopLeft:
      BannerAdPOSITIONS = AdPosition::TopLeft;
      break;
    case BannerAdPos::TopRight:
      BannerAdPOSITIONS = AdPosition::TopRight;
      break;
  }
}

// ---- interstitials --------------------------------------------------------------------------

void MonetizationManager::LoadInterstitial() { RequestInterstitialAds(); }

void MonetizationManager::RequestInterstitialAds() {
  if (interstitial) interstitial->destroy();
  interstitial = sdk::ads::networks().first.create_interstitial(InterstitialAdID);
  auto request = empty_request();
  engine::Ref<MonetizationManager> self(this);
  interstitial->on_ad_closed.add(
      [self](sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args) {
        if (MonetizationManager* manager = self.get())
          manager->Interstitial_OnAdClosed(sender, args);
      });
  interstitial->load_ad(request);
}

void MonetizationManager::showInterstitialAd() {
  if (first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  } else {
    RequestInterstitialAds();
  }
}

void MonetizationManager::Interstitial_OnAdClosed(sdk::ads::AdObject&,
                                                  const sdk::ads::AdEventArgs&) {
  RequestInterstitialAds();
}

bool MonetizationManager::first_interstitial_ready() const {
  return interstitial && interstitial->is_loaded();
}

// ---- rewarded video ---------------------------------------------------------------------------

void MonetizationManager::LoadRewardedVideoAD() { RequestRewardBasedVideo(); }

void MonetizationManager::RequestRewardBasedVideo() {
  auto request = empty_request();
  rewarded_video().load_ad(request, RewardedAdID);
}

void MonetizationManager::ShowRewardeVideoAd() {
  if (first_rewarded_ready())
    show_first_rewarded();
  else
    RequestRewardBasedVideo();
}

void MonetizationManager::show_first_rewarded() {
  first_reward_granted_ = false;
  rewardBasedVideoAd->show();
}

void MonetizationManager::grant_reward() { OnRewardedVideoCompleted.invoke(); }

void MonetizationManager::RewardedVideoComplete() {}

bool MonetizationManager::first_rewarded_ready() const {
  return rewardBasedVideoAd && rewardBasedVideoAd->is_loaded();
}

// The object is the network's one shared instance, so a load asked for before this manager's
// first frame (a scene whose start runs ahead of ours) goes to the same object the handlers are
// subscribed to once that frame comes.
sdk::ads::RewardBasedVideoAd& MonetizationManager::rewarded_video() {
  if (!rewardBasedVideoAd) rewardBasedVideoAd = &sdk::ads::networks().first.rewarded_video();
  return *rewardBasedVideoAd;
}

// ---- Tessel ---------------------------------------------------------------------------------

void MonetizationManager::ShowTesselInterstitial() {
  auto& tessel = sdk::ads::networks().tessel;
  if (tessel.is_ready()) tessel.show();
}

void MonetizationManager::ShowTesselRewardedVideo() {
  auto& tessel = sdk::ads::networks().tessel;
  if (!tessel.is_ready(RewardedPlacementId)) return;
  engine::Ref<MonetizationManager> self(this);
  sdk::ads::ShowOptions options;
  // One result per show: a repeated callback is not a second video watched.
  auto answered = std::make_shared<bool>(false);
  options.result_callback = [self, answered](sdk::ads::ShowResult result) {
    if (*answered) return;
    *answered = true;
    if (MonetizationManager* manager = self.get()) manager->HandleShowResult(result);
  };
  tessel.show(RewardedPlacementId, options);
}

void MonetizationManager::HandleShowResult(sdk::ads::ShowResult result) {
  switch (result) {
    case sdk::ads::ShowResult::Failed:
      engine::log::error("The ad failed to be shown.");
      break;
    case sdk::ads::ShowResult::Skipped:
      engine::log::info("The ad was skipped before reaching the end.");
      break;
    case sdk::ads::ShowResult::Finished:
      engine::log::info("The ad was successfully shown.");
      grant_reward();
      break;
  }
}

void MonetizationManager::ShowTesselBanner() { start_sequence(TesselBanner()); }

engine::Sequence MonetizationManager::TesselBanner() {
  for (;;) {
    auto& tessel = sdk::ads::networks().tessel;
    if (tessel.is_ready(PlacementID)) {
      tessel.set_banner_position(sdk::ads::BannerPosition::TopCenter);
      tessel.show_banner(PlacementID);
      co_return;
    }
    co_await engine::wait_seconds(0.5);
  }
}

void MonetizationManager::HideTesselBanner() { sdk::ads::networks().tessel.hide_banner(false); }

// ---- mediation ------------------------------------------------------------------------------
// Each branch asks both networks afresh, in the order of the cases.

void MonetizationManager::ShowInterstitialMediation() {
  auto& tessel = sdk::ads::networks().tessel;
  engine::log::info("adddddddds");
  if (tessel.is_ready() && !first_interstitial_ready()) {
    engine::log::info("adddddddds");
    tessel.show();
  } else if (!tessel.is_ready() && first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  } else if (tessel.is_ready() && first_interstitial_ready()) {
    tessel.show();
  }
}

void MonetizationManager::ShowGoogleInterstitialMediation() {
  auto& tessel = sdk::ads::networks().tessel;
  if (tessel.is_ready() && !first_interstitial_ready()) {
    tessel.show();
  } else if (!tessel.is_ready() && first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  } else if (tessel.is_ready() && first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  }
}

void MonetizationManager::ShowRewardedVideoMediation() {
  auto& tessel = sdk::ads::networks().tessel;
  if (tessel.is_ready(RewardedPlacementId) && !first_rewarded_ready()) {
    ShowTesselRewardedVideo();
  } else if (!tessel.is_ready(RewardedPlacementId) && first_rewarded_ready()) {
    show_first_rewarded();
    engine::log::info("SHOW AD XXX");
  } else if (tessel.is_ready(RewardedPlacementId) && first_rewarded_ready()) {
    ShowTesselRewardedVideo();
  }
}

// ---- handlers -------------------------------------------------------------------------------

void MonetizationManager::HandleRewardBasedVideoLoaded(sdk::ads::AdObject&,
                                                       const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoLoaded event received");
}

void MonetizationManager::HandleRewardBasedVideoFailedToLoad(
    sdk::ads::AdObject&, const sdk::ads::AdFailedToLoadEventArgs& args) {
  engine::log::info("HandleRewardBasedVideoFailedToLoad event received with message: " +
                    args.message);
}

void MonetizationManager::HandleRewardBasedVideoOpened(sdk::ads::AdObject&,
                                                       const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoOpened event received");
}

void MonetizationManager::HandleRewardBasedVideoStarted(sdk::ads::AdObject&,
                                                        const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoStarted event received");
}

void MonetizationManager::HandleRewardBasedVideoRewarded(sdk::ads::AdObject&,
                                                         const sdk::ads::Reward& args) {
  engine::log::info("HandleRewardBasedVideoRewarded event received for " +
                    number_text(args.amount) + " " + args.type);
  if (first_reward_granted_) {
    engine::log::info("Rewarded video: the reward for this video was already granted");
    return;
  }
  first_reward_granted_ = true;
  game_object().world().broadcast_message(game_object(), "RewardedVideoComplete");
  grant_reward();
  RequestRewardBasedVideo();
}

void MonetizationManager::HandleRewardBasedVideoClosed(sdk::ads::AdObject&,
                                                       const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoClosed event received");
}

void MonetizationManager::HandleRewardBasedVideoLeftApplication(sdk::ads::AdObject&,
                                                                const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoLeftApplication event received");
}

void MonetizationManager::OnAddCompleteCalled(sdk::ads::AdObject&, const sdk::ads::AdEventArgs&) {
  engine::log::info("Rewarded video completed: the first network grants its reward");
}

void MonetizationManager::HandleAdLoaded(sdk::ads::AdObject&, const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleAdLoaded event received");
}

void MonetizationManager::HandleAdFailedToLoad(sdk::ads::AdObject&,
                                               const sdk::ads::AdFailedToLoadEventArgs& args) {
  engine::log::info("HandleFailedToReceiveAd event received with message: " + args.message);
}

void MonetizationManager::HandleAdOpened(sdk::ads::AdObject&, const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleAdOpened event received");
}

void MonetizationManager::HandleAdClosed(sdk::ads::AdObject&, const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleAdClosed event received");
}

void MonetizationManager::HandleAdLeftApplication(sdk::ads::AdObject&,
                                                  const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleAdLeftApplication event received");
}

void MonetizationManager::HandleInterstitialLoaded(sdk::ads::AdObject&,
                                                   const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleInterstitialLoaded event received");
}

void MonetizationManager::HandleInterstitialFailedToLoad(
    sdk::ads::AdObject&, const sdk::ads::AdFailedToLoadEventArgs& args) {
  engine::log::info("HandleInterstitialFailedToLoad event received with message: " + args.message);
}

// ---- reflection -----------------------------------------------------------------------------

void MonetizationManager::describe(engine::TypeBuilder<MonetizationManager>& t) {
  using M = MonetizationManager;
  t.field("InterstitialAdID", &M::InterstitialAdID)
      .field("BannerAdID", &M::BannerAdID)
      .field("BigBannerAdID", &M::BigBannerAdID)
      .field("RewardedAdID", &M::RewardedAdID)
      .field("BannerAdPosition", &M::BannerAdPosition)
      .field("BannerAdPOSITIONS", &M::BannerAdPOSITIONS)
      .field("TesselGameId", &M::TesselGameId)
      .field("PlacementID", &M::PlacementID)
      .field("OnRewardedVideoCompleted", &M::OnRewardedVideoCompleted)
      .method("showBannerAd", &M::showBannerAd)
      .method("ShowBigBannerAd", &M::ShowBigBannerAd)
      .method("HideBannerAd", &M::HideBannerAd)
      .method("HideBigBanner", &M::HideBigBanner)
      .method("AssignBannerPoitions", &M::AssignBannerPoitions)
      .method("LoadInterstitial", &M::LoadInterstitial)
      .method("RequestInterstitialAds", &M::RequestInterstitialAds)
      .method("showInterstitialAd", &M::showInterstitialAd)
      .method("LoadRewardedVideoAD", &M::LoadRewardedVideoAD)
      .method("RequestRewardBasedVideo", &M::RequestRewardBasedVideo)
      .method("ShowRewardeVideoAd", &M::ShowRewardeVideoAd)
      .method("RewardedVideoComplete", &M::RewardedVideoComplete)
      .method("ShowTesselInterstitial", &M::ShowTesselInterstitial)
      .method("ShowTesselRewardedVideo", &M::ShowTesselRewardedVideo)
      .method("ShowTesselBanner", &M::ShowTesselBanner)
      .method("HideTesselBanner", &M::HideTesselBanner)
      .method("ShowInterstitialMediation", &M::ShowInterstitialMediation)
      .method("ShowGoogleInterstitialMediation", &M::ShowGoogleInterstitialMediation)
      .method("ShowRewardedVideoMediation", &M::ShowRewardedVideoMediation);
}

}  // namespace game
