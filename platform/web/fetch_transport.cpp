/*
 * Sends service calls as browser fetches and turns each reply into a service::Answer. send builds
 * a heap-allocated Pending holding the strings the request points into, and finish takes it back
 * when the browser reports success or failure. Both outcomes go through answer_from_reply, so an
 * error status with a valid answer in its body still delivers that answer.
 */
#include "platform/web/fetch_transport.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace platform {

using service::ErrorCode;

service::Answer answer_from_reply(int status, const std::string& body, const std::string& where) {
  if (status == 0)
    return service::Error{ErrorCode::ConnectionError,
                          "The back end at " + where + " cannot be reached."};
  // With exceptions turned off, bad JSON gives a discarded value. JSON of the wrong shape throws
  // ProtocolError below instead, and both end in the InternalError: an HTML page sent with status
  // 502 reads "The back end answered 502 with a body that is not an answer."
  nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  try {
    if (!answer.is_discarded()) return service::answer_from_json(answer);
  } catch (const service::ProtocolError&) {
  }
  return service::Error{
      ErrorCode::InternalError,
      "The back end answered " + std::to_string(status) + " with a body that is not an answer."};
}

namespace {

// Everything a request needs until the browser is done with it.
struct Pending {
  sdk::backend::Transport::Done done;
  std::string url;
  std::string body;
  std::string ticket;
  std::vector<const char*> headers;
};

void finish(emscripten_fetch_t* fetch) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
  // The body and status are copied out before emscripten_fetch_close, which frees the fetch and
  // its data.
  std::string body(fetch->data ? fetch->data : "", fetch->data ? fetch->numBytes : 0);
  const int status = fetch->status;
  emscripten_fetch_close(fetch);
  pending->done(answer_from_reply(status, body, pending->url));
}

}  // namespace

void FetchTransport::send(service::Call call, Done done) {
  auto pending = std::make_unique<Pending>();
  pending->done = std::move(done);
  pending->url = origin_ + service::http_route(call.request);
  // Only the request part is sent as the body, as the ticket travels in a header. Invalid UTF-8 is
  // replaced, where the default handler would throw.
  pending->body = service::to_json(call)["request"].dump(-1, ' ', false,
                                                         nlohmann::json::error_handler_t::replace);
  pending->ticket = call.session_ticket;
  pending->headers = {"Content-Type", "application/json"};
  if (!pending->ticket.empty()) {
    pending->headers.push_back(service::kTicketHeader);
    pending->headers.push_back(pending->ticket.c_str());
  }
  // The list alternates names and values and ends with a null: three pointers without a ticket,
  // five with one.
  pending->headers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.requestHeaders = pending->headers.data();
  attr.requestData = pending->body.data();
  attr.requestDataSize = pending->body.size();
  attr.onsuccess = finish;
  attr.onerror = finish;
  attr.userData = pending.get();
  // Ownership passes to the callback through userData, and finish wraps the pointer in a
  // unique_ptr again.
  Pending* raw = pending.release();
  if (!emscripten_fetch(&attr, raw->url.c_str())) {
    std::unique_ptr<Pending> failed(raw);
    failed->done(answer_from_reply(0, {}, failed->url));
  }
}

}  // namespace platform
