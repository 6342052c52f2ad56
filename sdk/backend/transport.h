// The road a call takes to the back end and its answer takes back. The client does login state,
// checks and delivery on the main thread; a transport only carries calls: in-process (embedded)
// or, later, over the network.
#pragma once

#include <functional>

#include "service/protocol.h"

namespace sdk::backend {

class Transport {
 public:
  using Done = std::function<void(service::Answer)>;
  virtual ~Transport() = default;
  // Calls `done` exactly once with the answer, on any thread, possibly before send returns.
  virtual void send(service::Call call, Done done) = 0;
};

}  // namespace sdk::backend
