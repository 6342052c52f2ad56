// How the house network puts its ads in front of the player. The network decides what shows
// and when; a presenter only draws (UI overlay in the game, a record of calls in tests) and
// reports the player's taps back through the callbacks it was given.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ads/house_config.h"

namespace sdk::ads {

using AdId = std::uint64_t;

enum class ScreenAnchor {
  TopLeft,
  TopCenter,
  TopRight,
  Center,
  BottomLeft,
  BottomCenter,
  BottomRight
};

std::string_view anchor_name(ScreenAnchor anchor);

// Size in reference pixels of the overlay; the banner stands at the anchor's corner or edge.
struct BannerLayout {
  ScreenAnchor anchor = ScreenAnchor::BottomCenter;
  int width = 320;
  int height = 50;
  constexpr bool operator==(const BannerLayout&) const = default;
};

enum class FullscreenKind { Interstitial, Rewarded };

struct AdCallbacks {
  std::function<void()> on_close;  // the close (or skip) button
  std::function<void()> on_click;  // the ad itself; empty when the creative has no link
};

class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  // Showing an id that is already shown replaces it (a reload or a move).
  virtual void show_banner(AdId id, const BannerLayout& layout, const Creative& creative,
                           AdCallbacks callbacks) = 0;
  virtual void remove_banner(AdId id) = 0;
  // A full-screen ad covers the screen and takes every touch until it is removed.
  virtual void show_fullscreen(AdId id, FullscreenKind kind, const Creative& creative,
                               AdCallbacks callbacks) = 0;
  // Whole seconds left on a rewarded ad's countdown.
  virtual void set_countdown(AdId id, int seconds_left) = 0;
  virtual void remove_fullscreen(AdId id) = 0;
};

// Keeps what is on screen, for tests and headless checks; press_close and click act as the
// player would.
class RecordingPresenter final : public AdPresenter {
 public:
  struct Banner {
    BannerLayout layout;
    Creative creative;
    AdCallbacks callbacks;
  };
  struct Fullscreen {
    AdId id = 0;
    FullscreenKind kind = FullscreenKind::Interstitial;
    Creative creative;
    AdCallbacks callbacks;
    std::optional<int> countdown;
  };

  void show_banner(AdId id, const BannerLayout& layout, const Creative& creative,
                   AdCallbacks callbacks) override;
  void remove_banner(AdId id) override;
  void show_fullscreen(AdId id, FullscreenKind kind, const Creative& creative,
                       AdCallbacks callbacks) override;
  void set_countdown(AdId id, int seconds_left) override;
  void remove_fullscreen(AdId id) override;

  const std::map<AdId, Banner>& banners() const { return banners_; }
  const std::optional<Fullscreen>& fullscreen() const { return fullscreen_; }
  // Every countdown value shown, in order.
  const std::vector<int>& countdowns() const { return countdowns_; }
  int fullscreen_shows() const { return fullscreen_shows_; }

  // The player's taps; false when there is nothing to tap.
  bool press_close();
  bool click_fullscreen();
  bool click_banner(AdId id);

 private:
  std::map<AdId, Banner> banners_;
  std::optional<Fullscreen> fullscreen_;
  std::vector<int> countdowns_;
  int fullscreen_shows_ = 0;
};

}  // namespace sdk::ads
