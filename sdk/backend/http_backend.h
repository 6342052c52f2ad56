// The back end over the network: calls go to a creak-server as HTTP requests, one at a time
// from a worker thread, and their answers come back through the same Transport interface as
// the embedded back end's. A call that cannot reach the server is answered with a
// ConnectionError; reads are tried again with a growing pause first, writes are not (the
// server may have done one whose answer was lost). Renewed session tickets are picked up as
// they come, so a session outlives its first ticket.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sdk/backend/transport.h"

namespace sdk::backend {

struct HttpBackendOptions {
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds read_timeout{10000};
  int read_attempts = 3;                         // tries of an idempotent call
  std::chrono::milliseconds first_backoff{200};  // doubled after each failed try
};

class HttpBackend final : public Transport {
 public:
  // `url` is http://host[:port] or https://host[:port]; throws std::invalid_argument otherwise.
  explicit HttpBackend(const std::string& url, HttpBackendOptions options = {});
  // Finishes the call in progress; calls still waiting are answered with a ConnectionError.
  ~HttpBackend() override;

  void send(service::Call call, Done done) override;

 private:
  struct Job {
    service::Call call;
    Done done;
  };
  struct Connection;

  void run();
  service::Answer exchange(const service::Call& call);

  std::string url_;
  HttpBackendOptions options_;
  std::unique_ptr<Connection> connection_;
  // The server renews a session ticket in an answer's ticket header. The client goes on sending
  // the ticket of its login, and the worker sends the newest renewal in its place.
  std::string renewed_from_, renewed_to_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace sdk::backend
