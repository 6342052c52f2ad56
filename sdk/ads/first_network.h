// The first ad network as the game calls it: banner views, interstitials and the shared
// rewarded-video object, each loaded with an ad request. A device build puts the network's own
// SDK behind these interfaces; the house network (house_network.h) serves the game's own ads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sdk/ads/ad_event.h"

namespace sdk::ads {

// Targeting for a load. The game sends none, so a request carries nothing yet; it exists so
// that a device SDK's request can be built in one place.
class AdRequest {
 public:
  class Builder {
   public:
    AdRequest build() const { return AdRequest(); }
  };

 private:
  AdRequest() = default;
};

struct AdSize {
  int width = 0;
  int height = 0;
  constexpr bool operator==(const AdSize&) const = default;
};

// The network's standard sizes, in density-independent pixels.
inline constexpr AdSize kBannerSize{320, 50};
inline constexpr AdSize kMediumRectangleSize{300, 250};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

std::string_view position_name(AdPosition position);

// A banner is displayed as soon as it has loaded; hide() takes it off the screen until show().
// After destroy() it never shows again and raises no more events.
class BannerView : public AdObject {
 public:
  virtual void load_ad(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void destroy() = 0;

  AdEvent<AdEventArgs> on_ad_loaded;
  AdEvent<AdFailedToLoadEventArgs> on_ad_failed_to_load;
  AdEvent<AdEventArgs> on_ad_opening;
  AdEvent<AdEventArgs> on_ad_closed;
  AdEvent<AdEventArgs> on_ad_leaving_application;
};

// One full-screen ad: loaded once, shown once. After it has been shown is_loaded() is false and
// a new interstitial must be created for the next one.
class InterstitialAd : public AdObject {
 public:
  virtual void load_ad(const AdRequest& request) = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;

  AdEvent<AdEventArgs> on_ad_loaded;
  AdEvent<AdFailedToLoadEventArgs> on_ad_failed_to_load;
  AdEvent<AdEventArgs> on_ad_opening;
  AdEvent<AdEventArgs> on_ad_closed;
  AdEvent<AdEventArgs> on_ad_leaving_application;
};

// The network's one rewarded-video object, shared by everybody who asks for it. Each load names
// the unit; a shown video is used up.
class RewardBasedVideoAd : public AdObject {
 public:
  virtual void load_ad(const AdRequest& request, const std::string& unit_id) = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;

  AdEvent<AdEventArgs> on_ad_loaded;
  AdEvent<AdFailedToLoadEventArgs> on_ad_failed_to_load;
  AdEvent<AdEventArgs> on_ad_opening;
  AdEvent<AdEventArgs> on_ad_started;
  AdEvent<Reward> on_ad_rewarded;
  AdEvent<AdEventArgs> on_ad_closed;
  AdEvent<AdEventArgs> on_ad_leaving_application;
  AdEvent<AdEventArgs> on_ad_completed;
};

class FirstNetwork {
 public:
  virtual ~FirstNetwork() = default;
  virtual std::shared_ptr<BannerView> create_banner_view(const std::string& unit_id, AdSize size,
                                                         AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> create_interstitial(const std::string& unit_id) = 0;
  virtual RewardBasedVideoAd& rewarded_video() = 0;
};

}  // namespace sdk::ads
