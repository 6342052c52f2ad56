// The game's one persistent ad manager. Menus and gameplay panels call its operations at fixed
// points of the flow; it drives the first network (banners, interstitials, the rewarded video)
// and Tessel, and its mediation operations pick, when an ad is due, whichever network has one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/sequence.h"
#include "sdk/ads/ad_event.h"
#include "sdk/ads/first_network.h"
#include "sdk/ads/tessel.h"

namespace game {

enum class BannerAdPos {
  Bottom = 0,
  BottomLeft = 1,
  BottomRight = 2,
  Center = 3,
  Top = 4,
  TopLeft = 5,
  TopRight = 6
};

class MonetizationManager : public engine::Behaviour {
 public:
  std::string InterstitialAdID = "house-interstitial";
  std::string BannerAdID;
  std::string BigBannerAdID;
  std::string RewardedAdID;
  std::shared_ptr<sdk::ads::BannerView> bannerAd;
  std::shared_ptr<sdk::ads::BannerView> BigBanner;
  BannerAdPos BannerAdPosition = BannerAdPos::Bottom;
  sdk::ads::AdPosition BannerAdPOSITIONS = sdk::ads::AdPosition::BottomRight;
  sdk::ads::RewardBasedVideoAd* rewardBasedVideoAd = nullptr;
  std::shared_ptr<sdk::ads::InterstitialAd> interstitial;
  static engine::Ref<MonetizationManager> instance;
  std::string TesselGameId;
  std::string PlacementID = "banner";
  static inline const std::string RewardedPlacementId = "rewardedVideo";
  // Raised once for every rewarded video watched to its end, whichever network showed it (the
  // first network's reward, or Tessel's finished result); a video closed early raises nothing.
  engine::Event OnRewardedVideoCompleted;

  void awake() override;
  void start() override;
  void on_destroy() override;

  // ---- first network: banners ----
  void showBannerAd();
  void ShowBigBannerAd();
  void HideBannerAd();
  void HideBigBanner();
  void AssignBannerPoitions();

  // ---- first network: interstitials ----
  void LoadInterstitial();
  void RequestInterstitialAds();
  void showInterstitialAd();
  void Interstitial_OnAdClosed(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);

  // ---- first network: rewarded video ----
  void LoadRewardedVideoAD();
  void RequestRewardBasedVideo();
  void ShowRewardeVideoAd();
  void RewardedVideoComplete();

  // ---- Tessel ----
  void ShowTesselInterstitial();
  void ShowTesselRewardedVideo();
  void HandleShowResult(sdk::ads::ShowResult result);
  void ShowTesselBanner();
  void HideTesselBanner();

  // ---- mediation ----
  void ShowInterstitialMediation();
  void ShowGoogleInterstitialMediation();
  void ShowRewardedVideoMediation();

  // ---- SDK event handlers ----
  void HandleRewardBasedVideoLoaded(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleRewardBasedVideoFailedToLoad(sdk::ads::AdObject& sender,
                                          const sdk::ads::AdFailedToLoadEventArgs& args);
  void HandleRewardBasedVideoOpened(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleRewardBasedVideoStarted(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleRewardBasedVideoRewarded(sdk::ads::AdObject& sender, const sdk::ads::Reward& args);
  void HandleRewardBasedVideoClosed(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleRewardBasedVideoLeftApplication(sdk::ads::AdObject& sender,
                                             const sdk::ads::AdEventArgs& args);
  void OnAddCompleteCalled(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleAdLoaded(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleAdFailedToLoad(sdk::ads::AdObject& sender,
                            const sdk::ads::AdFailedToLoadEventArgs& args);
  void HandleAdOpened(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleAdClosed(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleAdLeftApplication(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleInterstitialLoaded(sdk::ads::AdObject& sender, const sdk::ads::AdEventArgs& args);
  void HandleInterstitialFailedToLoad(sdk::ads::AdObject& sender,
                                      const sdk::ads::AdFailedToLoadEventArgs& args);

  static void describe(engine::TypeBuilder<MonetizationManager>& t);

 private:
  engine::Sequence TesselBanner();
  bool first_interstitial_ready() const;
  bool first_rewarded_ready() const;
  void show_first_rewarded();
  void grant_reward();
  sdk::ads::RewardBasedVideoAd& rewarded_video();
  template <class Args>
  void subscribe_rewarded(sdk::ads::AdEvent<Args>& event,
                          void (MonetizationManager::*handler)(sdk::ads::AdObject&, const Args&));

  // A load that failed is tried again after a wait (in real time, so a paused game still
  // gets its ads) that doubles with each failure in a row, from 2 s up to 64 s.
  struct Retry {
    int failures = 0;
    // Bumped by every load asked for, so that a newer load supersedes a pending retry.
    std::uint64_t generation = 0;
  };
  static double retry_delay(int failures);
  void retry_later(Retry& retry, const char* what, void (MonetizationManager::*request)());
  engine::Sequence retry_after(double seconds, Retry* retry, std::uint64_t generation,
                               void (MonetizationManager::*request)());
  void reload_rewarded_once();
  // The ad that is no longer this manager's current interstitial raises nothing here.
  bool is_current_interstitial(const sdk::ads::AdObject& sender) const;
  // The game's sound is silent while one of the full-screen ads is up; `ad` names the one that
  // silenced it, and only that one's end brings the sound back.
  void mute_for_ad(const void* ad);
  void unmute_after_ad(const void* ad);
  void show_tessel(const std::string* placement, bool with_result);

  Retry interstitial_retry_;
  Retry rewarded_retry_;
  const void* muted_by_ = nullptr;
  float volume_before_ad_ = 1;
  // Whether the next rewarded video has been asked for since the last one was shown.
  bool rewarded_reload_asked_ = false;

  // Undo the subscriptions on the shared rewarded-video object, which outlives this manager.
  std::vector<std::function<void()>> rewarded_unsubscribe_;
  // Whether the first network's video now on screen (or last shown) has granted its reward; a
  // second reward event for the same video is a duplicate. Only a new show clears it.
  bool first_reward_granted_ = false;
};

}  // namespace game
