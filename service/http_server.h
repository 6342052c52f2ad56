// The back end over HTTP/1.1: one route per call (POST /v1/<call>, the request's fields as a JSON
// body, the session ticket in the X-Session-Ticket header), answered with the answer's JSON form.
// A call whose ticket is due for renewal is answered with a fresh one in the same header. Beside
// the calls: GET /healthz, GET /metrics (Prometheus text) and, when given a folder, the
// web build's files. Outside input is hostile: bodies and headers are bounded, slow peers time
// out, logins and writes are rate-limited per address and per account, and tickets never reach
// a log.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/service.h"

namespace service {

struct HttpLimits {
  std::size_t max_body_bytes = 256 * 1024;
  std::chrono::seconds read_timeout{10};
  std::chrono::seconds write_timeout{10};
  // Token buckets per client address: a burst, refilled at a steady rate per second.
  double login_burst = 20, logins_per_second = 5;
  double write_burst = 60, writes_per_second = 20;
  // And per account: logins per login identifier, writes per player.
  double account_login_burst = 10, account_logins_per_second = 1;
  double account_write_burst = 30, account_writes_per_second = 10;
  std::size_t threads = 8;
};

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 8080;                          // 0 picks a free port; -1 binds none (serve() only)
  std::filesystem::path web_root;           // empty: no files are served
  std::filesystem::path tls_cert, tls_key;  // both set: HTTPS
  HttpLimits limits;
  // Load balancers in front of the server, by address. Only a request from one of them has its
  // X-Forwarded-For header read: the client is the last address in it that is not one of them
  // (addresses left of that are the client's own word and are ignored).
  std::vector<std::string> trusted_proxies;
  // One line per request (method, path, status, milliseconds); never the body or a ticket.
  std::function<void(std::string_view)> log;
};

// One request handed to the routes without a socket, and what they answered.
struct HttpRequestData {
  std::string method;
  std::string path;  // without a query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remote_address = "127.0.0.1";
};
struct HttpExchange {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class HttpServer {
 public:
  // Binds at once, so a port in use or an unreadable certificate throws here.
  HttpServer(Service& service, HttpOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const;
  // Serves until stop(); returns false when serving failed.
  bool run();
  // Stops accepting, lets the requests in flight finish, then makes run() return. Any thread.
  void stop();

  std::string metrics_text() const;

  // Runs one request through the same routes, limits and handlers as one read from a socket
  // (the HTTP library's parsing aside). Any thread.
  HttpExchange serve(const HttpRequestData& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace service
