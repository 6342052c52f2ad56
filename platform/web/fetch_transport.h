// The back end from a browser page: each call is an HTTP POST to creak-server at the page's
// own origin (the same routes, body and ticket header as the desktop's HTTP transport),
// answered on the main thread when the browser has the reply. A call that cannot reach the
// server is answered with a ConnectionError and play goes on offline.
#pragma once

#include <string>

#include "sdk/backend/transport.h"

namespace platform {

class FetchTransport final : public sdk::backend::Transport {
 public:
  // `origin` goes in front of every route; empty: the page's own origin.
  explicit FetchTransport(std::string origin = {}) : origin_(std::move(origin)) {}
  void send(service::Call call, Done done) override;

 private:
  std::string origin_;
};

// The answer for a finished request: HTTP status 0 is a server that could not be reached.
service::Answer answer_from_reply(int status, const std::string& body, const std::string& where);

}  // namespace platform
