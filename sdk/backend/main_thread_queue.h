// Hands work from any thread to the game's main thread. The back-end client posts every result
// and error handler through a MainThreadQueue, so handlers run between frames, never on a worker
// and never inside the call that asked for them.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace sdk::backend {

class MainThreadQueue {
 public:
  virtual ~MainThreadQueue() = default;
  // Safe from any thread.
  virtual void post(std::function<void()> task) = 0;
};

// A queue that the owner empties by hand; the engine pumps one every frame.
class ManualQueue final : public MainThreadQueue {
 public:
  void post(std::function<void()> task) override;
  // Runs, in order, the tasks posted before this call. Tasks they post wait for the next pump, so
  // a handler that calls again cannot keep one pump going forever. Returns how many ran.
  std::size_t pump();
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace sdk::backend
