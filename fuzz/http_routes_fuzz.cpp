// creak-server's routes, without a socket: an input is a request line, header lines and a body,
// as on the wire, handed to HttpServer::serve() over an in-memory database. The ticket header
// value "@" stands for a real session ticket, so the calls behind the ticket check are reached
// too. What must hold for any input: no internal failure, every answer of a call is JSON in the
// answer form with a status to match, and no ticket reaches the log.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "service/http_server.h"
#include "service/protocol.h"
#include "service/service.h"

namespace {

struct Harness {
  Harness() {
    web.write("index.html", "<!doctype html><title>Creak</title>");
    web.write("creak.wasm", std::string("\0asm\1\0\0\0", 8));
    web.write("creak.js", "console.log('creak');");
    web.write("creak.js.gz", "not really gzip");
    reopen();
  }

  // A fresh database, so the accounts that inputs create do not pile up over a long run.
  void reopen() {
    server.reset();
    service.reset();
    service::Config config{":memory:", {{"CREAK", {}}}, {}};
    config.server_key = service::ServerKey::random();
    config.limits.ticket_lifetime = std::chrono::hours(1);
    config.limits.max_accounts_per_address_per_hour = 1'000'000;
    service = std::make_unique<service::Service>(std::move(config));
    service::HttpOptions options;
    options.port = -1;
    options.web_root = web.path();
    options.limits.max_body_bytes = 4096;
    // Rate limits would refuse most inputs after the first few; they have tests of their own.
    options.limits.login_burst = options.limits.write_burst = 1e12;
    options.limits.account_login_burst = options.limits.account_write_burst = 1e12;
    options.trusted_proxies = {"10.0.0.1"};
    options.log = [this](std::string_view line) { log.assign(line); };
    server = std::make_unique<service::HttpServer>(*service, options);
    const auto login =
        service->handle({"", service::LoginWithCustomIdRequest{"CREAK", "fuzz-player", true}});
    ticket = std::get<service::LoginAnswer>(login).session_ticket;
  }

  fuzz::ScratchDir web;
  std::unique_ptr<service::Service> service;
  std::unique_ptr<service::HttpServer> server;
  std::string ticket;
  std::string log;
};

// "METHOD PATH\nName: value\n...\n\nbody"; a missing part is empty.
service::HttpRequestData parse(std::string_view text) {
  service::HttpRequestData request;
  const auto line = [&]() {
    const std::size_t end = text.find('\n');
    std::string_view out = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
    return out;
  };
  const std::string_view first = line();
  const std::size_t space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  if (space != std::string_view::npos) request.path = std::string(first.substr(space + 1));
  while (!text.empty()) {
    const std::string_view header = line();
    if (header.empty()) break;
    const std::size_t colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = header.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(header.substr(0, colon)), std::string(value));
  }
  request.body = std::string(text);
  return request;
}

bool status_fits(int status, const service::Answer& answer) {
  const auto* error = std::get_if<service::Error>(&answer);
  if (!error) return status == 200;
  return status >= 400 && status < 600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  static std::size_t runs = 0;
  if (++runs % 20000 == 0) harness.reopen();
  service::HttpRequestData request =
      parse(std::string_view(reinterpret_cast<const char*>(data), size));
  bool sent_ticket = false;
  for (auto& [name, value] : request.headers) {
    if (value == "@") {
      value = harness.ticket;
      sent_ticket = true;
    }
  }
  harness.log.clear();
  const service::HttpExchange answer = harness.server->serve(request);
  FUZZ_CHECK(answer.status != 500, answer.body);
  FUZZ_CHECK(answer.status >= 200 && answer.status < 600, std::to_string(answer.status));
  if (sent_ticket) FUZZ_CHECK(harness.log.find(harness.ticket) == std::string::npos, harness.log);
  // The request's line in the log is its method, path and status and nothing else, so no
  // header (a ticket above all) reaches it.
  FUZZ_CHECK(
      harness.log == request.method + " " + request.path + " " + std::to_string(answer.status),
      harness.log);
  if (request.method == "POST" && request.path.starts_with("/v1/") && answer.status != 404) {
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    FUZZ_CHECK(!body.is_discarded(), answer.body);
    try {
      const service::Answer parsed = service::answer_from_json(body);
      FUZZ_CHECK(status_fits(answer.status, parsed), answer.body);
    } catch (const service::ProtocolError& e) {
      fuzz::fail("an answer of a call is not in the answer form", answer.body);
    }
  }
  return 0;
}
