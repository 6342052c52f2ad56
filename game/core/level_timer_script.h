// The level timer: counts the level's `LevelTime` down in whole seconds of scaled time from the
// start of play, shows it as "mm:ss" on two labels, and raises the gameplay UI controller's
// `OnTimesUp` when it reaches 0. Pausing stops it, since it waits in scaled time.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/sequence.h"
#include "engine/ui/graphic.h"

namespace game {

class LevelTimerScript : public engine::Behaviour {
 public:
  // Whole minutes and whole seconds of the remaining minute, two digits each.
  engine::Ref<engine::Text> MinutesText;
  engine::Ref<engine::Text> SecondsText;
  // Seconds left; taken from the level record when the countdown starts.
  float RemainingTime = 0;

  // The timer of the current gameplay scene, for an orchestrator whose LevelTimer is not set.
  static engine::Ref<LevelTimerScript> Instance;

  void awake() override;

  // Starts counting `seconds` down; a second start while one runs changes nothing. A level
  // without time (0 or less) is not timed.
  void StartCountdown(float seconds);
  // Stops the countdown where it is (the level is over or continues without a limit).
  void StopCountdown();
  bool is_counting() const { return counting_; }

  static void describe(engine::TypeBuilder<LevelTimerScript>& t);

 private:
  void show();
  engine::Sequence countdown();

  bool counting_ = false;
  engine::SequenceId sequence_{};
};

}  // namespace game
