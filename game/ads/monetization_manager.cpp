/*
 * Loads and shows banners, interstitials and rewarded videos from two ad networks, called first
 * and tessel here, and turns a watched video into an OnRewardedVideoCompleted event. The public
 * calls ask a network for an ad; its events come back through callbacks that look the manager up
 * through a Ref. Two Retry records pace new loads after failures and cancel outdated waits,
 * muted_by_ names the ad that silenced the game, and two flags keep a video of the first network
 * to one reward and one follow-up load. awake and start run before the rewarded events can arrive
 * here, and on_destroy undoes the subscriptions.
 */
#include "game/ads/monetization_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/core/world.h"
#include "sdk/ads/networks.h"

namespace game {
namespace {

// A double in its shortest round-trip form: 10 -> "10", 0.5 -> "0.5".
std::string number_text(double value) { return engine::number_text(value); }

// A request with nothing set on its builder; the first network's load calls here differ by ad id
// and size, not by request.
sdk::ads::AdRequest empty_request() { return sdk::ads::AdRequest::Builder().build(); }

}  // namespace

engine::Ref<MonetizationManager> MonetizationManager::instance;

// The first manager to wake becomes instance and stays across scene loads. A later copy leaves
// instance alone and schedules its own object for destruction, yet still runs the rest of this
// method.
void MonetizationManager::awake() {
  engine::World& world = game_object().world();
  world.dont_destroy_on_load(game_object());
  if (!instance)
    instance = this;
  else
    world.destroy(game_object());  // takes effect at the end of the frame
  sdk::ads::networks().tessel.initialize(TesselGameId, false, false);
}

// Connects the rewarded-video events of the first network to this manager. A surplus copy must not
// subscribe, or one video would be handled by two managers and could be rewarded twice.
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

// Events stop first, so no handler runs on a manager that is being taken apart. That also means
// the closing event of a video still on screen will not be heard, so the volume has to be restored
// here; passing muted_by_ itself makes the owner test in unmute_after_ad succeed.
void MonetizationManager::on_destroy() {
  for (auto& undo : rewarded_unsubscribe_) undo();
  rewarded_unsubscribe_.clear();
  if (muted_by_) unmute_after_ad(muted_by_);
  // The ads this manager put up go with it.
  if (bannerAd) bannerAd->destroy();
  if (BigBanner) BigBanner->destroy();
  if (interstitial) interstitial->destroy();
}

// Adds a handler and stores the matching removal, so that on_destroy can undo all of them without
// knowing the event types. The removal keeps a reference to the event, which therefore has to
// outlive this manager's subscription. The rewarded video is shared by the network and not
// replaced per load, so handlers left on it would pile up.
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

// Same replacement rule as showBannerAd, with its own view: the two banners have separate pointers
// and can be up together, one at the bottom right and one at the top right.
void MonetizationManager::ShowBigBannerAd() {
  engine::log::info(" big Banner Show Hona Chahia");
  auto request = empty_request();
  if (BigBanner) BigBanner->destroy();
  BigBanner = sdk::ads::networks().first.create_banner_view(
      BigBannerAdID, sdk::ads::kMediumRectangleSize, sdk::ads::AdPosition::TopRight);
  BigBanner->load_ad(request);
}

// The log line is written even when there was no banner to hide. The pointer stays set after
// destroy(), so a non-null bannerAd does not mean a banner is on screen.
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

// Translates the setting BannerAdPosition into the network's own enum. With no default case, a
// value outside the seven leaves BannerAdPOSITIONS as it was.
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

// Replaces the current interstitial with a new one and starts its load. An interstitial is a fresh
// object per request, unlike the rewarded video, so handlers are added anew each time and compare
// the sender with the current object.
void MonetizationManager::RequestInterstitialAds() {
  if (interstitial) interstitial->destroy();
  interstitial = sdk::ads::networks().first.create_interstitial(InterstitialAdID);
  // Raised before load_ad, so a retry still waiting from an earlier failure finds a different
  // number and gives up, while a failure of this load records the new one.
  ++interstitial_retry_.generation;
  auto request = empty_request();
  // The callbacks hold a Ref instead of this, because an ad event can arrive after the manager is
  // gone; get() then yields null and they return.
  engine::Ref<MonetizationManager> self(this);
  // Events of an interstitial that has been replaced since (a late or repeated one) change
  // nothing: the current one is loading or loaded.
  interstitial->on_ad_closed.add(
      [self](sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args) {
        MonetizationManager* manager = self.get();
        if (!manager) return;
        // Done before the test for the current ad: an interstitial that was replaced while on
        // screen may still own the silence, and its closing is what ends it. If it does not own
        // it, the call does nothing.
        manager->unmute_after_ad(&sender);
        if (manager->is_current_interstitial(sender))
          manager->Interstitial_OnAdClosed(sender, args);
      });
  interstitial->on_ad_opening.add([self](sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs&) {
    MonetizationManager* manager = self.get();
    if (manager && manager->is_current_interstitial(sender)) manager->mute_for_ad(&sender);
  });
  interstitial->on_ad_loaded.add([self](sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs&) {
    MonetizationManager* manager = self.get();
    if (manager && manager->is_current_interstitial(sender))
      manager->interstitial_retry_.failures = 0;
  });
  interstitial->on_ad_failed_to_load.add(
      [self](sdk::ads::AdObject& sender, const sdk::ads::AdFailedToLoadEventArgs& args) {
        MonetizationManager* manager = self.get();
        if (!manager || !manager->is_current_interstitial(sender)) return;
        manager->HandleInterstitialFailedToLoad(sender, args);
        manager->retry_later(manager->interstitial_retry_, "Interstitial",
                             &MonetizationManager::RequestInterstitialAds);
      });
  // Comes after the handlers are attached, so a load that answers within this call is heard too.
  interstitial->load_ad(request);
}

// Compares identity, not content: the sender must be the very object held now. With no
// interstitial held, nothing counts as current.
bool MonetizationManager::is_current_interstitial(const sdk::ads::AdObject& sender) const {
  return interstitial && static_cast<const sdk::ads::AdObject*>(interstitial.get()) == &sender;
}

// ---- failed loads -----------------------------------------------------------------------------

double MonetizationManager::retry_delay(int failures) {
  // Doubles from 2 s per failure in a row up to a ceiling of 64 s: 1 failure gives 2, 2 give 4, 3
  // give 8, and 6 give 64. From then on the loop stops at delay < 64, so a long run of failures
  // neither overflows nor keeps counting.
  double delay = 2;
  for (int i = 1; i < failures && delay < 64; ++i) delay *= 2;
  return std::min(delay, 64.0);
}

// Counts the failure before working out the delay, so the first one waits 2 s. The count goes back
// to zero when a load succeeds, not when a new request is made, so repeated requests while offline
// keep the longer waits.
void MonetizationManager::retry_later(Retry& retry, const char* what,
                                      void (MonetizationManager::*request)()) {
  ++retry.failures;
  double delay = retry_delay(retry.failures);
  engine::log::info(std::string(what) + " load failed; trying again in " + number_text(delay) +
                    " s");
  start_sequence(retry_after(delay, &retry, retry.generation, request));
}

// The generation is copied when the wait begins, while retry is a pointer so that the present
// number is read when it ends. Suppose a load of generation 4 fails and the player's action
// requests another during the wait: the record then says 5, 4 no longer matches, and this retry
// leaves the newer load alone.
engine::Sequence MonetizationManager::retry_after(double seconds, Retry* retry,
                                                  std::uint64_t generation,
                                                  void (MonetizationManager::*request)()) {
  co_await engine::wait_realtime(seconds);
  if (retry->generation == generation) (this->*request)();
}

// ---- sound while a full-screen ad is up ---------------------------------------------------------

void MonetizationManager::mute_for_ad(const void* ad) {
  if (muted_by_) return;  // another ad has it already; the network refuses a second one
  auto& audio = game_object().world().system<engine::AudioSystem>();
  muted_by_ = ad;
  volume_before_ad_ = audio.volume();
  audio.set_volume(0);
}

// Only the ad that muted the game may restore it. A repeated close finds muted_by_ null and a
// close from another ad fails the comparison, so neither can overwrite a volume set since or end
// the silence early.
void MonetizationManager::unmute_after_ad(const void* ad) {
  if (!muted_by_ || ad != muted_by_) return;
  muted_by_ = nullptr;
  game_object().world().system<engine::AudioSystem>().set_volume(volume_before_ad_);
}

// When nothing is loaded, this call shows no ad; it asks for a new interstitial, which also
// replaces one still loading. The sound is not touched here, since the opening event does the
// muting.
void MonetizationManager::showInterstitialAd() {
  if (first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  } else {
    RequestInterstitialAds();
  }
}

// A shown interstitial is used up, so its closing starts the load of the next one.
void MonetizationManager::Interstitial_OnAdClosed(sdk::ads::AdObject&,
                                                  const sdk::ads::AdEventArgs&) {
  RequestInterstitialAds();
}

// The null test covers the time before the first request, when no interstitial exists yet.
bool MonetizationManager::first_interstitial_ready() const {
  return interstitial && interstitial->is_loaded();
}

// ---- rewarded video ---------------------------------------------------------------------------

void MonetizationManager::LoadRewardedVideoAD() { RequestRewardBasedVideo(); }

// Both fields are set before load_ad, so a handler running within that call already sees the new
// generation and knows that a load has been asked for. Going through rewarded_video() lets this
// run before start has set the pointer.
void MonetizationManager::RequestRewardBasedVideo() {
  auto request = empty_request();
  ++rewarded_retry_.generation;
  rewarded_reload_asked_ = true;
  rewarded_video().load_ad(request, RewardedAdID);
}

// Called after the reward and again after the close. Whichever comes first requests the next video
// and sets the flag; the other then finds it set and does nothing. An explicit request made while
// the video is up counts as well.
void MonetizationManager::reload_rewarded_once() {
  if (!rewarded_reload_asked_) RequestRewardBasedVideo();
}

void MonetizationManager::ShowRewardeVideoAd() {
  if (first_rewarded_ready())
    show_first_rewarded();
  else
    RequestRewardBasedVideo();
}

// Callers check first_rewarded_ready() beforehand, which also guarantees the pointer is set. The
// flags are cleared before show(), because events raised during that call must already count
// towards the new video.
void MonetizationManager::show_first_rewarded() {
  first_reward_granted_ = false;
  rewarded_reload_asked_ = false;
  rewardBasedVideoAd->show();
}

// The shared end of both reward paths: the first network reaches it from its rewarded event,
// tessel from a Finished result.
void MonetizationManager::grant_reward() { OnRewardedVideoCompleted.invoke(); }

// Registered in describe under the name that HandleRewardBasedVideoRewarded broadcasts. The reward
// goes out through grant_reward, so nothing is left to do here.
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
  if (tessel.is_ready()) show_tessel(nullptr, false);
}

void MonetizationManager::ShowTesselRewardedVideo() {
  auto& tessel = sdk::ads::networks().tessel;
  if (!tessel.is_ready(RewardedPlacementId)) return;
  show_tessel(&RewardedPlacementId, true);
}

// Shows a placement (the default one when null). The result always ends the silence of the
// ad; only a rewarded show hands it on to HandleShowResult.
void MonetizationManager::show_tessel(const std::string* placement, bool with_result) {
  engine::Ref<MonetizationManager> self(this);
  sdk::ads::ShowOptions options;
  // One result per show: a repeated callback is not a second video watched.
  auto answered = std::make_shared<bool>(false);
  // The address of this show's own flag identifies it for muting. The callback holds the flag as
  // well, so the address cannot pass to another show while the callback exists.
  const void* token = answered.get();
  options.result_callback = [self, answered, token, with_result](sdk::ads::ShowResult result) {
    if (*answered) return;
    *answered = true;
    MonetizationManager* manager = self.get();
    if (!manager) return;
    manager->unmute_after_ad(token);
    if (with_result) manager->HandleShowResult(result);
  };
  // Must come before show: if the network reports a result within that call, the callback has to
  // find the silence already in place to end it. Muting afterwards would leave the game silent
  // with no result still to come.
  mute_for_ad(token);
  auto& tessel = sdk::ads::networks().tessel;
  if (placement)
    tessel.show(*placement, options);
  else
    tessel.show(options);
}

// Only a video watched to its end pays out; a skipped or failed one is just logged. This path
// invokes OnRewardedVideoCompleted but does not broadcast RewardedVideoComplete.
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

// Polls every half second until the placement is ready, shows the banner once and ends. The wait
// hands control back to the engine; without it the loop would hold up the frame while the ad is
// not ready.
engine::Sequence MonetizationManager::TesselBanner() {
  for (;;) {
    auto& tessel = sdk::ads::networks().tessel;
    if (tessel.is_ready(PlacementID)) {
      // Set ahead of show_banner so that the banner comes up in its place.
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
    show_tessel(nullptr, false);
  } else if (!tessel.is_ready() && first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  } else if (tessel.is_ready() && first_interstitial_ready()) {
    show_tessel(nullptr, false);
  }
}

// Differs from ShowInterstitialMediation when both networks are ready: here the first network's
// interstitial is shown.
void MonetizationManager::ShowGoogleInterstitialMediation() {
  auto& tessel = sdk::ads::networks().tessel;
  if (tessel.is_ready() && !first_interstitial_ready()) {
    show_tessel(nullptr, false);
  } else if (!tessel.is_ready() && first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  } else if (tessel.is_ready() && first_interstitial_ready()) {
    interstitial->show();
    engine::log::info("SHOW AD XXX");
  }
}

// Prefers tessel when both have a video. That readiness is asked for the rewarded placement, not
// the default one, so a ready interstitial does not count as a rewarded video.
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
  // The next failure starts again at a 2 s wait.
  rewarded_retry_.failures = 0;
}

void MonetizationManager::HandleRewardBasedVideoFailedToLoad(
    sdk::ads::AdObject&, const sdk::ads::AdFailedToLoadEventArgs& args) {
  engine::log::info("HandleRewardBasedVideoFailedToLoad event received with message: " +
                    args.message);
  // load_ad is asked again on the same shared object, so the subscriptions made in start stay
  // valid across retries.
  retry_later(rewarded_retry_, "Rewarded video", &MonetizationManager::RequestRewardBasedVideo);
}

void MonetizationManager::HandleRewardBasedVideoOpened(sdk::ads::AdObject& sender,
                                                       const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoOpened event received");
  // The closing handler passes the same sender address, which is how the silence finds its owner
  // again.
  mute_for_ad(&sender);
}

void MonetizationManager::HandleRewardBasedVideoStarted(sdk::ads::AdObject&,
                                                        const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoStarted event received");
}

void MonetizationManager::HandleRewardBasedVideoRewarded(sdk::ads::AdObject&,
                                                         const sdk::ads::Reward& args) {
  engine::log::info("HandleRewardBasedVideoRewarded event received for " +
                    number_text(args.amount) + " " + args.type);
  // The network may report a reward more than once for one video. The first report sets the flag,
  // later ones stop here, and show_first_rewarded clears it for the next video.
  if (first_reward_granted_) {
    engine::log::info("Rewarded video: the reward for this video was already granted");
    return;
  }
  first_reward_granted_ = true;
  // Reaches components that registered a method of this name, in addition to the listeners of
  // OnRewardedVideoCompleted served by grant_reward.
  game_object().world().broadcast_message(game_object(), "RewardedVideoComplete");
  grant_reward();
  reload_rewarded_once();
}

// A video closed early (or one whose reward never came) is followed by the next one all the
// same.
void MonetizationManager::HandleRewardBasedVideoClosed(sdk::ads::AdObject& sender,
                                                       const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoClosed event received");
  unmute_after_ad(&sender);
  reload_rewarded_once();
}

void MonetizationManager::HandleRewardBasedVideoLeftApplication(sdk::ads::AdObject&,
                                                                const sdk::ads::AdEventArgs&) {
  engine::log::info("HandleRewardBasedVideoLeftApplication event received");
}

// Completion is only logged. The payout waits for on_ad_rewarded; a grant here as well would pay
// twice for one video.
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

// Called by the failure callback set in RequestInterstitialAds, which schedules the retry itself
// right afterwards. The rewarded counterpart does both in its handler.
void MonetizationManager::HandleInterstitialFailedToLoad(
    sdk::ads::AdObject&, const sdk::ads::AdFailedToLoadEventArgs& args) {
  engine::log::info("HandleInterstitialFailedToLoad event received with message: " + args.message);
}

// ---- reflection -----------------------------------------------------------------------------

void MonetizationManager::describe(engine::TypeBuilder<MonetizationManager>& t) {
  using M = MonetizationManager;
  // These strings are the names under which fields and methods are found at run time, so they have
  // to keep their exact spelling, odd ones included. Renaming a C++ member is harmless as long as
  // its string stays; RewardedVideoComplete must also match the broadcast text.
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
