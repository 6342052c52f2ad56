/*
 * Keeps a record of what the house network asked to be drawn and lets a test play the player.
 * Banners are stored by id, while one slot holds the full-screen ad, so a new one replaces the
 * old. The press and click methods run the stored callbacks, which may call back into this object
 * and remove the very ad being tapped.
 */
#include "sdk/ads/presenter.h"

namespace sdk::ads {

std::string_view anchor_name(ScreenAnchor anchor) {
  switch (anchor) {
    case ScreenAnchor::TopLeft:
      return "top-left";
    case ScreenAnchor::TopCenter:
      return "top-center";
    case ScreenAnchor::TopRight:
      return "top-right";
    case ScreenAnchor::Center:
      return "center";
    case ScreenAnchor::BottomLeft:
      return "bottom-left";
    case ScreenAnchor::BottomCenter:
      return "bottom-center";
    case ScreenAnchor::BottomRight:
      return "bottom-right";
  }
  return "center";
}

void RecordingPresenter::show_banner(AdId id, const BannerLayout& layout, const Creative& creative,
                                     AdCallbacks callbacks) {
  banners_[id] = Banner{layout, creative, std::move(callbacks)};
}

void RecordingPresenter::remove_banner(AdId id) { banners_.erase(id); }

void RecordingPresenter::show_fullscreen(AdId id, FullscreenKind kind, const Creative& creative,
                                         AdCallbacks callbacks) {
  // The earlier ad is dropped without its on_close being called, and the new one has no countdown
  // until set_countdown is called.
  fullscreen_ = Fullscreen{id, kind, creative, std::move(callbacks), std::nullopt};
  ++fullscreen_shows_;
}

// A value for an ad no longer on screen is neither shown nor recorded. The recorded list outlives
// the ad and runs on across later ones.
void RecordingPresenter::set_countdown(AdId id, int seconds_left) {
  if (!fullscreen_ || fullscreen_->id != id) return;
  fullscreen_->countdown = seconds_left;
  countdowns_.push_back(seconds_left);
}

void RecordingPresenter::remove_fullscreen(AdId id) {
  if (fullscreen_ && fullscreen_->id == id) fullscreen_.reset();
}

bool RecordingPresenter::press_close() {
  if (!fullscreen_ || !fullscreen_->callbacks.on_close) return false;
  // The callback usually removes the ad, which destroys the stored function mid-call.
  auto on_close = fullscreen_->callbacks.on_close;
  on_close();
  return true;
}

bool RecordingPresenter::click_fullscreen() {
  if (!fullscreen_ || !fullscreen_->callbacks.on_click) return false;
  // Copied for the same reason as in press_close: the handler may remove or replace the ad.
  auto on_click = fullscreen_->callbacks.on_click;
  on_click();
  return true;
}

// An unknown id and a banner without a link both give false.
bool RecordingPresenter::click_banner(AdId id) {
  auto it = banners_.find(id);
  if (it == banners_.end() || !it->second.callbacks.on_click) return false;
  auto on_click = it->second.callbacks.on_click;
  on_click();
  return true;
}

}  // namespace sdk::ads
