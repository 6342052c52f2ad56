/*
 * Turns queued calls into HTTP POSTs and their responses into answers. send() puts a job on the
 * queue under the mutex; run() takes it off on the worker, has exchange() produce an answer and
 * hands that to the callback. The mutex guards the queue and the stop flag, while the connection
 * and the renewed ticket pair are used only by the worker once it has started, and so need no
 * lock.
 */
#include "sdk/backend/http_backend.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace sdk::backend {

using service::ErrorCode;

struct HttpBackend::Connection {
  httplib::Client client;
  explicit Connection(const std::string& url) : client(url) {}
};

HttpBackend::HttpBackend(const std::string& url, HttpBackendOptions options)
    : url_(url), options_(options) {
  if (!(url.starts_with("http://") || url.starts_with("https://")) ||
      url.find('/', url.find("//") + 2) != std::string::npos)
    throw std::invalid_argument(
        "a back-end address is http://HOST[:PORT] or https://HOST[:PORT], not " + url);
  connection_ = std::make_unique<Connection>(url);
  if (!connection_->client.is_valid())
    throw std::invalid_argument("a back-end address cannot be used: " + url);
  auto& c = connection_->client;
  c.set_connection_timeout(options_.connect_timeout);
  c.set_read_timeout(options_.read_timeout);
  c.set_write_timeout(options_.read_timeout);
  c.set_keep_alive(true);
  worker_ = std::thread([this] { run(); });
}

HttpBackend::~HttpBackend() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void HttpBackend::send(service::Call call, Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(call), std::move(done)});
  }
  wake_.notify_all();
}

void HttpBackend::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // The wait ends with an empty queue only when stopping, so every queued callback has run
    // before the thread exits.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const bool closing = stopping_;
    // Released so that a callback may call send(), and because exchange() takes the same mutex for
    // its pauses.
    lock.unlock();
    service::Answer answer =
        closing ? service::Answer(service::Error{ErrorCode::ConnectionError,
                                                 "The back-end connection was closed."})
                : exchange(job.call);
    job.done(std::move(answer));
    lock.lock();
  }
}

service::Answer HttpBackend::exchange(const service::Call& call) {
  const std::string route = service::http_route(call.request);
  nlohmann::json body = service::to_json(call)["request"];
  // Invalid UTF-8 is replaced, since by default dump() would throw on it, here on the worker
  // thread.
  const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  httplib::Headers headers;
  if (!call.session_ticket.empty()) {
    // The renewal is tied to the ticket the client holds: if A was renewed to B and then to C, a
    // call with A sends C, while a ticket from a new login goes out unchanged.
    const bool renewed = call.session_ticket == renewed_from_;
    headers.emplace(service::kTicketHeader, renewed ? renewed_to_ : call.session_ticket);
  }

  const int attempts =
      service::is_idempotent(call.request) ? std::max(1, options_.read_attempts) : 1;
  // With the default options the three tries are separated by pauses of 200 and 400 ms.
  auto pause = options_.first_backoff;
  std::string failure;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) {
      std::unique_lock lock(mutex_);
      // Stopping cuts the pause short, and the call ends with the last failure as its
      // ConnectionError.
      if (wake_.wait_for(lock, pause, [this] { return stopping_; })) break;
      pause *= 2;
    }
    auto res = connection_->client.Post(route, headers, text, "application/json");
    // Only a missing response is tried again; a response with any status goes on to be parsed.
    if (!res) {
      failure = httplib::to_string(res.error());
      continue;
    }
    if (std::string fresh = res->get_header_value(service::kTicketHeader);
        !fresh.empty() && !call.session_ticket.empty()) {
      renewed_from_ = call.session_ticket;
      renewed_to_ = std::move(fresh);
    }
    nlohmann::json answer = nlohmann::json::parse(res->body, nullptr, false);
    try {
      if (!answer.is_discarded()) return service::answer_from_json(answer);
    } catch (const service::ProtocolError&) {
    }
    return service::Error{ErrorCode::InternalError, "The back end answered " +
                                                        std::to_string(res->status) +
                                                        " with a body that is not an answer."};
  }
  return service::Error{ErrorCode::ConnectionError,
                        "The back end at " + url_ + " cannot be reached: " + failure + "."};
}

}  // namespace sdk::backend
