/*
 * Chains image fills by recursion through completion callbacks, and passes interstitial requests
 * to the ad manager when there is one.
 */
#include "game/gameplay_ui/result_buttons.h"

#include <memory>

#include "engine/tween/ui_tweens.h"
#include "game/ads/monetization_manager.h"
#include "game/menu/menu_support.h"

namespace game {

namespace {

// The shared pointers keep the steps and done alive between callbacks. owner is held by reference,
// which relies on the link ending the tween with it.
void fill_from(const engine::Object& owner, std::shared_ptr<std::vector<FillStep>> steps,
               std::size_t at, std::shared_ptr<std::function<void()>> done) {
  // An empty list lands here at once, so done runs before fill_in_turn returns.
  if (at == steps->size()) {
    (*done)();
    return;
  }
  const FillStep step = (*steps)[at];
  engine::tween::fill(image_of(*step.button), 1.0f, step.seconds)
      .link(owner)
      .on_complete([&owner, steps, at, done] { fill_from(owner, steps, at + 1, done); });
}

}  // namespace

void fill_in_turn(const engine::Object& owner, std::vector<FillStep> steps,
                  std::function<void()> done) {
  fill_from(owner, std::make_shared<std::vector<FillStep>>(std::move(steps)), 0,
            std::make_shared<std::function<void()>>(std::move(done)));
}

void request_interstitial() {
  if (auto* ads = MonetizationManager::instance.get()) ads->ShowInterstitialMediation();
}

}  // namespace game
