// The game's default back end: the service library running in the game's own process on a
// worker thread, over an SQLite file in the game's data directory (or ":memory:" for tests).
// Answers can be delayed and calls made to fail, so tests can play out slow and broken networks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "sdk/backend/transport.h"
#include "service/service.h"

namespace sdk::backend {

// The configuration an embedded back end (or a server) is made with, and the title's statistic
// rules in it.
using service::Aggregation;
using service::Config;
using service::Title;

class EmbeddedBackend final : public Transport {
 public:
  // Returns an error to answer with instead of running the request, or nullopt to run it.
  // Called on the worker thread.
  using Fault = std::function<std::optional<service::Error>(const service::Request&)>;

  // Opens the service at once, so a database that cannot be opened throws here.
  explicit EmbeddedBackend(service::Config config);
  // Answers every call already sent (without their delay), then stops the worker.
  ~EmbeddedBackend() override;

  // The database file inside a data directory; creates the directory.
  static std::string database_in(const std::filesystem::path& data_dir);

  void send(service::Call call, Done done) override;

  // Every answer produced from now on waits this long before it is handed back.
  void set_latency(std::chrono::milliseconds latency);
  void set_fault(Fault fault);
  // Blocks until every call sent so far has been answered.
  void wait_idle();

 private:
  using Clock = std::chrono::steady_clock;
  struct Job {
    service::Call call;
    Done done;
  };
  struct Ready {
    service::Answer answer;
    Done done;
  };

  void run();

  service::Service service_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::multimap<Clock::time_point, Ready> ready_;  // equal times keep their order
  std::size_t unanswered_ = 0;
  std::chrono::milliseconds latency_{0};
  Fault fault_;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace sdk::backend
