/*
 * Counts a level's time down in a sequence that wakes once per second, lowers RemainingTime and
 * redraws the labels. The `counting_` flag guards both ends: it blocks a second start and is
 * cleared on a stop or at zero. Only a countdown that runs out raises OnTimesUp.
 */
#include "game/core/level_timer_script.h"

#include <cmath>
#include <cstdio>

#include "game/gameplay_ui/ui_manager.h"

namespace game {

namespace {

// Pads to at least two digits; a larger value is printed whole, so 6000 seconds show "100"
// minutes.
std::string two_digits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

engine::Ref<LevelTimerScript> LevelTimerScript::Instance;

void LevelTimerScript::awake() { Instance = this; }

void LevelTimerScript::StartCountdown(float seconds) {
  if (counting_ || seconds <= 0) return;
  // Whole seconds, so that the count meets 0 exactly.
  RemainingTime = std::ceil(seconds);
  counting_ = true;
  show();
  sequence_ = start_sequence(countdown());
}

void LevelTimerScript::StopCountdown() {
  // RemainingTime is left alone, so the labels keep the moment of the stop.
  if (counting_ && is_running(sequence_)) stop_sequence(sequence_);
  counting_ = false;
}

void LevelTimerScript::show() {
  const int remaining = static_cast<int>(RemainingTime);
  if (MinutesText) MinutesText->text = two_digits(remaining / 60);
  if (SecondsText) SecondsText->text = two_digits(remaining % 60);
}

engine::Sequence LevelTimerScript::countdown() {
  while (RemainingTime > 0) {
    co_await engine::wait_seconds(1.0);
    RemainingTime -= 1;
    show();
  }
  // Cleared before the event, so a listener may start a new countdown, and a StopCountdown call
  // from it does not try to stop the sequence that is raising the event.
  counting_ = false;
  UIManager::Instance->OnTimesUp.invoke();
}

void LevelTimerScript::describe(engine::TypeBuilder<LevelTimerScript>& t) {
  t.field("MinutesText", &LevelTimerScript::MinutesText)
      .field("SecondsText", &LevelTimerScript::SecondsText)
      .field("RemainingTime", &LevelTimerScript::RemainingTime)
      .method("StopCountdown", &LevelTimerScript::StopCountdown);
}

}  // namespace game
