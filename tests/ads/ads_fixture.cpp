/*
 * Supplies the hooks that let the headless runner play the ad flow with scripts. The runner
 * registers the types through them, so that a scene can name the components defined here, and gets
 * a driver for its clicks. Once the scene runs, AdsFixtureSetup installs the house networks, and
 * AdsProbe copies the manager's state into its own fields each frame, where a script's dump can
 * read them. UiDriver passes pointer and key events to the world's input and works out where a
 * button can really be pressed.
 */
#include "tests/ads/ads_fixture.h"

#include <memory>
#include <string>

#include "apps/register_types.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ads_test_support.h"
#include "game/ads/monetization_manager.h"
#include "sdk/ads/networks.h"

namespace tests::ads {
namespace {

using game::MonetizationManager;

// What the app does at start-up: the house networks from content, with stored overrides. Done
// when the first scene wakes, so that a script's `setting` lines before `start` count.
class AdsFixtureSetup : public engine::Behaviour {
 public:
  void awake() override {
    sdk::ads::install_house_networks(game_object().world(),
                                     std::string(CREAK_SOURCE_DIR) + "/content/ads/house_ads.json",
                                     engine::settings());
  }
  static void describe(engine::TypeBuilder<AdsFixtureSetup>&) {}
};

// The manager's ad objects are not scene data; this copies what a script wants to see of them
// into fields that a dump shows.
class AdsProbe : public engine::Behaviour {
 public:
  int bannersOnScreen = 0;
  bool fullscreenShowing = false;
  int interstitialRequests = 0;
  bool interstitialLoaded = false;
  bool rewardedLoaded = false;

  void late_update() override {
    // Until there is a manager the fields keep their last values.
    MonetizationManager* m = MonetizationManager::instance.get();
    if (!m) return;
    // Counts interstitial objects, not calls: the first one seen gives 1, its replacement 2. A
    // change to null is remembered but not counted.
    if (m->interstitial.get() != last_) {
      last_ = m->interstitial.get();
      if (last_) ++interstitialRequests;
    }
    interstitialLoaded = m->interstitial && m->interstitial->is_loaded();
    rewardedLoaded = m->rewardBasedVideoAd && m->rewardBasedVideoAd->is_loaded();
    // Both overlay values start afresh each frame, so a closed ad or a missing overlay reads as
    // zero or false.
    bannersOnScreen = 0;
    fullscreenShowing = false;
    engine::World& world = game_object().world();
    // Only the child's own active flag counts here, not whether its parents are active.
    if (auto* banners = world.find("HouseAdsOverlay/Banners"))
      for (auto& child : banners->children()) bannersOnScreen += child->active_self() ? 1 : 0;
    if (auto* full = world.find("HouseAdsOverlay/Fullscreen"))
      for (auto& child : full->children()) fullscreenShowing |= child->active_self();
  }

  static void describe(engine::TypeBuilder<AdsProbe>& t) {
    // These strings are the keys under which the tests look the values up in a dump.
    t.field("bannersOnScreen", &AdsProbe::bannersOnScreen)
        .field("fullscreenShowing", &AdsProbe::fullscreenShowing)
        .field("interstitialRequests", &AdsProbe::interstitialRequests)
        .field("interstitialLoaded", &AdsProbe::interstitialLoaded)
        .field("rewardedLoaded", &AdsProbe::rewardedLoaded);
  }

 private:
  // Only compared, never dereferenced, so it may outlast the ad it pointed to.
  const void* last_ = nullptr;
};

// Clicks real UI buttons: a click goes to the centre of the button, and only when hit testing
// there reaches that button.
class UiDriver final : public engine::app::InputDriver {
 public:
  // Keeps a reference, so the world must outlive the driver.
  explicit UiDriver(engine::World& world) : world_(world) {}

  void pointer(bool down, engine::Vec2 pixels) override {
    world_.system<engine::Input>().inject_pointer(down, pixels);
  }
  void key(std::string_view name, bool down) override {
    world_.system<engine::Input>().inject_key(name, down);
  }
  bool has_button(const engine::GameObject& object) const override {
    return object.get_component<engine::Button>() != nullptr;
  }
  // Expects an object for which has_button is true. The checks run from the button's own state to
  // what lies over it, so why_not names the first obstacle; pixels is written only on success.
  bool click_point(const engine::GameObject& object, engine::Vec2& pixels,
                   std::string& why_not) override {
    auto* button = object.get_component<engine::Button>();
    if (!object.active_in_hierarchy()) {
      why_not = "it is not active";
      return false;
    }
    if (!button->is_interactable()) {
      why_not = "it is not interactable";
      return false;
    }
    auto frame = engine::resolve_frame(object);
    if (!frame) {
      why_not = "it is not on a canvas";
      return false;
    }
    // The rectangle is in the object's own space; to_screen carries its centre to the screen,
    // where the raycast works.
    engine::Vec2 centre = frame->to_screen.apply(frame->rect.center());
    engine::UiHit hit = world_.system<engine::UiSystem>().raycast(centre);
    // The cast brings the button to the base type before comparing, as a base part may lie at
    // another address than the whole object.
    if (hit.target != static_cast<engine::PointerTarget*>(button)) {
      // A hit graphic without the right target means something lies in front; no graphic means
      // that nothing there answers.
      why_not = hit.graphic ? "it is covered by \"" + hit.graphic->game_object().name() + "\""
                            : "nothing there takes presses";
      return false;
    }
    pixels = centre;
    return true;
  }

 private:
  engine::World& world_;
};

void register_fixture_types(engine::TypeRegistry& registry) {
  // The app's own types come first, then the three that only this fixture adds.
  register_all_types(registry);
  registry.add<AdsFixtureSetup>("AdsFixtureSetup");
  registry.add<game::ads_test::MenuStandIn>("MenuStandIn");
  registry.add<AdsProbe>("AdsProbe");
}

}  // namespace

engine::sim::Hooks fixture_hooks() {
  engine::sim::Hooks hooks;
  hooks.register_types = register_fixture_types;
  // The driver is made for the world it is given, and the caller owns it.
  hooks.make_input_driver = [](engine::World& world) -> std::unique_ptr<engine::app::InputDriver> {
    return std::make_unique<UiDriver>(world);
  };
  return hooks;
}

}  // namespace tests::ads
