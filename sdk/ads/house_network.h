// The built-in ad networks: both the first network and Tessel served from the game's own house
// ads. Loads are answered after the configured latency with the configured fill rate (seeded,
// so runs repeat), every event and result reaches the game on the main thread in a later frame,
// and a presenter draws the ads (a UI overlay in the game, a recording in tests).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/settings/settings_store.h"
#include "sdk/ads/first_network.h"
#include "sdk/ads/house_config.h"
#include "sdk/ads/presenter.h"
#include "sdk/ads/tessel.h"

namespace sdk::ads {

class HouseCore;

// The house networks of one world; they die with it. Ad objects handed out earlier turn inert
// when it goes.
class HouseAds final : public engine::System {
 public:
  explicit HouseAds(engine::World& world);
  ~HouseAds() override;

  // Later loads follow the new configuration; the fill draws restart from its seed.
  void configure(HouseAdConfig config);
  const HouseAdConfig& config() const;
  // Until one is set, ads are only recorded (a RecordingPresenter).
  void set_presenter(std::unique_ptr<AdPresenter> presenter);
  AdPresenter& presenter();
  // Called with the creative's link when the player taps an ad; unset: taps do nothing.
  void set_url_opener(std::function<void(const std::string& url)> opener);

  // Keeps the stored-setting overrides applied over `base` as the settings change (a script's
  // `setting` line, a test): checked once a frame, reconfigured only when an override moved.
  // `settings` must outlive this network.
  void follow_settings(const engine::SettingsStore& settings, HouseAdConfig base);

  FirstNetwork& first();
  TesselNetwork& tessel();
  bool fullscreen_showing() const;

  void input(engine::World& world) override;
  // The back key (Escape) belongs to a full-screen ad while it is up: a press closes it as its
  // close button would, and the game behind never sees the key.
  void pre_update(engine::World& world) override;

 private:
  std::shared_ptr<HouseCore> core_;
  const engine::SettingsStore* settings_ = nullptr;
  std::uint64_t settings_seen_ = 0;
  HouseAdConfig base_;
};

// The world's house networks, created on first use with an empty configuration.
HouseAds& house_ads(engine::World& world);

}  // namespace sdk::ads
