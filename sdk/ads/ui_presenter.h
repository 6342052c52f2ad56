// Draws the house ads as UI: one overlay canvas, sorted above every other, on an object in the
// persistent scene so it outlives scene changes. Banners stand at their anchors and sizes; a
// full-screen ad covers the screen with a backdrop that takes every touch until it is closed.
#pragma once

#include <map>
#include <optional>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "sdk/ads/presenter.h"

namespace sdk::ads {

class UiPresenter final : public AdPresenter {
 public:
  static constexpr int kSortingOrder = 30000;
  // Banner sizes are in these reference pixels; the canvas scales them to the screen.
  static constexpr engine::Vec2 kReferenceResolution{960, 540};

  explicit UiPresenter(engine::World& world);
  ~UiPresenter() override;
  UiPresenter(const UiPresenter&) = delete;
  UiPresenter& operator=(const UiPresenter&) = delete;

  void show_banner(AdId id, const BannerLayout& layout, const Creative& creative,
                   AdCallbacks callbacks) override;
  void remove_banner(AdId id) override;
  void show_fullscreen(AdId id, FullscreenKind kind, const Creative& creative,
                       AdCallbacks callbacks) override;
  void set_countdown(AdId id, int seconds_left) override;
  void remove_fullscreen(AdId id) override;

  // The widgets, for tests and the headless runner (null when not shown).
  engine::GameObject* overlay() const { return overlay_.get(); }
  engine::GameObject* banner(AdId id) const;
  engine::GameObject* fullscreen() const;
  engine::Button* close_button() const;
  engine::Text* countdown_text() const;

 private:
  engine::GameObject& overlay_root();
  // The banner or the full-screen layer of the overlay (both made on first use).
  engine::GameObject& layer(engine::Ref<engine::GameObject>& slot);
  void take_down(engine::Ref<engine::GameObject>& object);

  struct Full {
    AdId id = 0;
    engine::Ref<engine::GameObject> object;
    engine::Ref<engine::Button> close;
    engine::Ref<engine::Text> countdown;
  };

  engine::World& world_;
  engine::Ref<engine::GameObject> overlay_;
  engine::Ref<engine::GameObject> banner_layer_;
  engine::Ref<engine::GameObject> fullscreen_layer_;
  std::map<AdId, engine::Ref<engine::GameObject>> banners_;
  std::optional<Full> full_;
};

}  // namespace sdk::ads
