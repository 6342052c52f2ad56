// Timed sequences: coroutines owned by a behaviour that wait for frames, scaled or real time,
// or a condition. Starting one runs it synchronously up to its first wait.
//
//   engine::Sequence Door::swing() {
//     co_await engine::wait_seconds(1.5);   // scaled: stretches with the time scale
//     co_await engine::wait_realtime(2);    // real time: runs on while paused
//   }
//   start_sequence(swing());
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/coro.h"

namespace engine {

class Behaviour;

enum class WaitKind : std::uint8_t { Frame, Scaled, Realtime, Until };

struct Wait {
  WaitKind kind = WaitKind::Frame;
  double seconds = 0;
  std::function<bool()> until;
};

class Sequence {
 public:
  struct promise_type {
    Wait wait;
    Behaviour* owner = nullptr;
    std::exception_ptr error;

    Sequence get_return_object() {
      return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a sequence starts it under the awaiting sequence's owner and waits for its end.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  explicit Sequence(Handle h) : handle_(h) {}
  Handle handle_;
};

using SequenceId = std::uint64_t;

struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};

// Resumes on the next frame.
inline WaitAwaiter next_frame() { return {Wait{WaitKind::Frame, 0, {}}}; }
// Resumes once `seconds` of scaled time have passed (never in the same frame; stands still
// while the time scale is 0).
inline WaitAwaiter wait_seconds(double seconds) { return {Wait{WaitKind::Scaled, seconds, {}}}; }
// Resumes once `seconds` of unscaled time have passed.
inline WaitAwaiter wait_realtime(double seconds) { return {Wait{WaitKind::Realtime, seconds, {}}}; }
// Resumes in the first later frame in which `condition` holds.
inline WaitAwaiter wait_until(std::function<bool()> condition) {
  return {Wait{WaitKind::Until, 0, std::move(condition)}};
}

}  // namespace engine
