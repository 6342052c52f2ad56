// Frame time and the clocks that drive it: a fixed-step clock for tests and the headless
// runner, the wall clock for play.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

struct Time {
  float time_scale = 1.0f;
  float delta_time = 0;           // scaled; the fixed step's length inside fixed steps
  float unscaled_delta_time = 0;  // clamped to maximum_delta_time
  double time = 0;                // scaled seconds since start
  double unscaled_time = 0;       // sum of unscaled deltas
  double realtime = 0;            // wall seconds since start, never clamped
  std::int64_t frame_count = 0;
  float fixed_delta_time = 0.02f;
  float maximum_delta_time = 1.0f / 3.0f;
  bool in_fixed_step = false;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds elapsed since the previous tick (the first tick: since construction).
  virtual double tick() = 0;
};

class FixedStepClock final : public Clock {
 public:
  explicit FixedStepClock(double step = 1.0 / 60.0) : step_(step) {}
  double tick() override { return step_; }
  void set_step(double step) { step_ = step; }
  double step() const { return step_; }

 private:
  double step_;
};

class WallClock final : public Clock {
 public:
  WallClock() : last_(std::chrono::steady_clock::now()) {}
  double tick() override {
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return dt;
  }

 private:
  std::chrono::steady_clock::time_point last_;
};

}  // namespace engine
