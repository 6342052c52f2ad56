// One worker runs calls in the order sent and keeps their answers until they are due, so a
// delay never holds up the calls behind it. Service calls and handing answers back run
// outside the lock.
#include "sdk/backend/embedded_backend.h"

namespace sdk::backend {

EmbeddedBackend::EmbeddedBackend(service::Config config)
    : service_(std::move(config)), worker_([this] { run(); }) {}

// Calls already queued are still run and answered before the join returns, without waiting out
// their delay.
EmbeddedBackend::~EmbeddedBackend() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

std::string EmbeddedBackend::database_in(const std::filesystem::path& data_dir) {
  std::filesystem::create_directories(data_dir);
  return (data_dir / "backend.sqlite").string();
}

void EmbeddedBackend::send(service::Call call, Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(call), std::move(done)});
    // Counted from sending until the done callback has returned.
    ++unanswered_;
  }
  wake_.notify_all();
}

// Applies to calls that finish from now on; answers already waiting keep their due time.
void EmbeddedBackend::set_latency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

void EmbeddedBackend::set_fault(Fault fault) {
  std::lock_guard lock(mutex_);
  fault_ = std::move(fault);
}

void EmbeddedBackend::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return unanswered_ == 0; });
}

void EmbeddedBackend::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      // Copied so that set_fault can replace it while this call runs unlocked.
      const Fault fault = fault_;
      lock.unlock();
      std::optional<service::Error> injected;
      if (fault) injected = fault(job.call.request);
      service::Answer answer = injected ? service::Answer(*injected) : service_.handle(job.call);
      lock.lock();
      // With a latency of 250 ms, a call finished at 10 ms is due at 260 ms. While stopping, the
      // earliest possible time makes it due at once.
      const auto due = stopping_ ? Clock::time_point() : Clock::now() + latency_;
      ready_.emplace(due, Ready{std::move(answer), std::move(job.done)});
      continue;
    }
    if (!ready_.empty() && (stopping_ || ready_.begin()->first <= Clock::now())) {
      auto node = ready_.extract(ready_.begin());
      lock.unlock();
      node.mapped().done(std::move(node.mapped().answer));
      lock.lock();
      // Lowered only after done returns, so wait_idle ends with every answer handed over.
      if (--unanswered_ == 0) idle_.notify_all();
      continue;
    }
    // By now no job or answer is left.
    if (stopping_) return;
    if (ready_.empty()) {
      wake_.wait(lock);
    } else {
      // A new call wakes the worker before the due time; the loop then checks everything again.
      wake_.wait_until(lock, ready_.begin()->first);
    }
  }
}

}  // namespace sdk::backend
