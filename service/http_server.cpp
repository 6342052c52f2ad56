/*
 * Serves a set of JSON calls over HTTP or HTTPS, with a health check, a metrics page and, if a web
 * root is set, static files. The HttpServer constructor registers the handlers and binds the port;
 * run() then serves until stop(). A POST is looked up in the route table and goes to Impl::call,
 * which checks the body, takes rate-limit tokens, lets Service answer and turns the result into
 * JSON; the handler then records it in the metrics. Handlers run on pool threads, so the limiters
 * and metrics lock their own mutexes, while options and routes stay unchanged after construction.
 */
#include "service/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <variant>

namespace service {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Upper bounds in seconds, in ascending order. Metrics::record and Metrics::text use the same
// index for a bound and its counter, and the size of Route::buckets follows this array.
constexpr std::array<double, 8> kLatencyBuckets = {0.001, 0.0025, 0.005, 0.01,
                                                   0.025, 0.05,   0.1,   0.5};

// The HTTP status that goes with an error answer; the body says the rest.
int status_of(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidRequest:
    case ErrorCode::UnknownTitle:
    case ErrorCode::InvalidDisplayName:
      return 400;
    case ErrorCode::NotLoggedIn:
      return 401;
    case ErrorCode::AccountNotFound:
      return 404;
    case ErrorCode::LimitExceeded:
      return 429;
    case ErrorCode::StorageError:
    case ErrorCode::ConnectionError:
      return 503;
    case ErrorCode::InternalError:
      // Leaves the switch for the 500 below, which also covers a value outside the enumerators.
      break;
  }
  return 500;
}

// The login identifier of a login request, with its kind, as a rate-limit key; empty for others.
std::string login_key(const Request& request) {
  // The letter in front keeps the kinds apart: title T with id 7 gives "c:T:7" as a custom id and
  // "a:T:7" as a device id, so the two never share a bucket.
  if (const auto* r = std::get_if<LoginWithCustomIdRequest>(&request))
    return "c:" + r->title_id + ":" + r->custom_id;
  if (const auto* r = std::get_if<LoginWithAndroidDeviceIdRequest>(&request))
    return "a:" + r->title_id + ":" + r->android_device_id;
  if (const auto* r = std::get_if<LoginWithGameCenterRequest>(&request))
    return "g:" + r->title_id + ":" + r->player_id;
  return {};
}

// Decides which calls Impl::call charges to the write limits. A new request type that changes data
// has to be added here, or it passes without a write limit.
bool is_write(const Request& request) {
  return std::holds_alternative<UpdateUserDataRequest>(request) ||
         std::holds_alternative<UpdatePlayerStatisticsRequest>(request) ||
         std::holds_alternative<UpdateUserTitleDisplayNameRequest>(request);
}

// A token bucket per client address. Buckets that have filled up again are dropped when the
// table grows, so a flood of addresses cannot grow it without bound.
class RateLimiter {
 public:
  // `burst` is both the starting amount and the cap of a bucket, and `per_second` is its refill
  // rate. The key need not be an address: the account limiters pass login keys and player ids.
  RateLimiter(double burst, double per_second) : burst_(burst), rate_(per_second) {}

  // 0 when the address may go ahead (one token taken), else the seconds until it may.
  double take(const std::string& address) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    // Looked at before the insert, and under the lock already held, which prune relies on.
    if (buckets_.size() > kMaxAddresses) prune(now);
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
      // Refills for the time since the last visit instead of using a timer. With a burst of 5 and
      // 0.5 tokens a second, a bucket left at 1 holds 1 + 4 * 0.5 = 3 after four seconds, and
      // never more than 5.
      b.tokens = std::min(burst_, b.tokens + seconds(now - b.at) * rate_);
      b.at = now;
    }
    if (b.tokens >= 1) {
      b.tokens -= 1;
      return 0;
    }
    // The time until one whole token is there: 0.25 tokens at 0.5 a second give 0.75 / 0.5 = 1.5
    // s. With a rate of 0 the bucket never refills, so a fixed 60 avoids dividing by zero.
    return rate_ > 0 ? (1 - b.tokens) / rate_ : 60;
  }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  static constexpr std::size_t kMaxAddresses = 100000;
  static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
  void prune(Clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
      // A full bucket can go without changing any answer, because take would create it again with
      // the same burst_ tokens. The stored count is stale, so the refill is worked out here too.
      return entry.second.tokens + seconds(now - entry.second.at) * rate_ >= burst_;
    });
  }

  double burst_, rate_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// Counts of answered calls by route, plus the time spent in Service, written out in the Prometheus
// text format. One mutex covers all of it, so a page never shows a half-recorded call. text()
// writes routes and codes into quoted labels as they are, so they must hold no quotes, backslashes
// or line breaks.
class Metrics {
 public:
  void record(const std::string& route, int status, std::string_view error, double seconds) {
    std::lock_guard lock(mutex_);
    Route& r = routes_[route];
    ++r.requests[status];
    if (!error.empty()) ++r.errors[std::string(error)];
    r.seconds_sum += seconds;
    ++r.count;
    // The buckets are cumulative, as the histogram format requires: a call of 0.004 s raises the
    // six counters from 0.005 up to 0.5, while one of 0.7 s raises none and shows only in count.
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i)
      if (seconds <= kLatencyBuckets[i]) ++r.buckets[i];
  }
  void record_storage(double seconds) {
    std::lock_guard lock(mutex_);
    storage_sum_ += seconds;
    ++storage_count_;
  }

  std::string text() const {
    std::lock_guard lock(mutex_);
    std::ostringstream out;
    out << "# HELP creak_requests_total Requests answered, by route and status.\n"
           "# TYPE creak_requests_total counter\n";
    // The routes are walked again for each metric, rather than once for all, because the format
    // wants the lines of one metric kept together under its TYPE line.
    for (const auto& [route, r] : routes_)
      for (const auto& [status, n] : r.requests)
        out << "creak_requests_total{route=\"" << route << "\",status=\"" << status << "\"} " << n
            << "\n";
    out << "# HELP creak_errors_total Error answers, by route and error code.\n"
           "# TYPE creak_errors_total counter\n";
    for (const auto& [route, r] : routes_)
      for (const auto& [code, n] : r.errors)
        out << "creak_errors_total{route=\"" << route << "\",code=\"" << code << "\"} " << n
            << "\n";
    out << "# HELP creak_request_duration_seconds Time from a request's arrival to its answer.\n"
           "# TYPE creak_request_duration_seconds histogram\n";
    for (const auto& [route, r] : routes_) {
      for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i)
        out << "creak_request_duration_seconds_bucket{route=\"" << route << "\",le=\""
            << kLatencyBuckets[i] << "\"} " << r.buckets[i] << "\n";
      // The +Inf bucket holds every call, so it is the plain count and needs no counter of its
      // own.
      out << "creak_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} "
          << r.count << "\n";
      out << "creak_request_duration_seconds_sum{route=\"" << route << "\"} " << r.seconds_sum
          << "\n";
      out << "creak_request_duration_seconds_count{route=\"" << route << "\"} " << r.count << "\n";
    }
    out << "# HELP creak_storage_duration_seconds Time spent in the store, over all calls.\n"
           "# TYPE creak_storage_duration_seconds summary\n"
        << "creak_storage_duration_seconds_sum " << storage_sum_ << "\n"
        << "creak_storage_duration_seconds_count " << storage_count_ << "\n";
    return out.str();
  }

 private:
  struct Route {
    std::map<int, std::uint64_t> requests;
    std::map<std::string, std::uint64_t> errors;
    std::array<std::uint64_t, kLatencyBuckets.size()> buckets{};
    double seconds_sum = 0;
    std::uint64_t count = 0;
  };
  // Mutable so that text(), which is const, can lock it.
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  double storage_sum_ = 0;
  std::uint64_t storage_count_ = 0;
};

std::string_view content_type_of(const std::filesystem::path& file) {
  static const std::map<std::string, std::string_view, std::less<>> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  };
  auto it = kTypes.find(file.extension().string());
  // The extension is compared as written, with its dot, so ".PNG" gets the general binary type
  // just as an unknown extension does.
  return it == kTypes.end() ? std::string_view("application/octet-stream") : it->second;
}

// A request path as a file below the web root, or empty when it names none: no "..", no
// hidden segments, no backslashes or NULs, so a path cannot leave the folder.
std::filesystem::path file_below(const std::filesystem::path& root, std::string_view path) {
  if (path.empty() || path.front() != '/') return {};
  std::string_view rest = path.substr(1);
  // The bare "/" stands for the start page.
  if (rest.empty()) rest = "index.html";
  std::filesystem::path out = root;
  std::size_t start = 0;
  // With <= a slash at the end still yields one last, empty segment. So "/a/" gives an empty path,
  // while "/a" passes and serve_file then looks for index.html inside it.
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view segment = rest.substr(start, end - start);
    // A leading dot covers ".", ".." and hidden names in one test. The explicit length 2 is needed
    // because the second character searched for is a NUL, which would otherwise end the literal.
    if (segment.empty() || segment.front() == '.' ||
        segment.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
      return {};
    out /= std::string(segment);
    start = end + 1;
  }
  return out;
}

// Returns false, with `out` untouched, when the file cannot be opened. An empty file is a success
// and gives an empty string.
bool read_file(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = std::move(buffer).str();
  return true;
}

}  // namespace

// The state behind HttpServer and the work of its handlers. It lives on the heap, so the
// references that the handlers keep stay valid for as long as impl_ holds it.
struct HttpServer::Impl {
  Service& service;
  HttpOptions options;
  std::unique_ptr<httplib::Server> server;
  int port = 0;
  int listening = -1;  // the socket being bound
  // The first two are keyed by client address, the other two by login key and by player.
  RateLimiter logins, writes, account_logins, account_writes;
  Metrics metrics;
  // Route to the index of its request type in Request.
  std::unordered_map<std::string, std::size_t> routes;

  // Members are initialised in the order they are declared. `options` comes before the limiters,
  // so they read the limits from it and not from `o`, which has been moved from by then.
  Impl(Service& s, HttpOptions o)
      : service(s),
        options(std::move(o)),
        logins(options.limits.login_burst, options.limits.logins_per_second),
        writes(options.limits.write_burst, options.limits.writes_per_second),
        account_logins(options.limits.account_login_burst,
                       options.limits.account_logins_per_second),
        account_writes(options.limits.account_write_burst,
                       options.limits.account_writes_per_second) {}

  void answer(httplib::Response& res, const Answer& answer) {
    const auto* error = std::get_if<Error>(&answer);
    res.status = error ? status_of(error->code) : 200;
    // The replace handler puts a substitute character where a string is not valid UTF-8; the
    // default one would throw and lose the answer.
    res.set_content(to_json(answer).dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json");
  }

  // Counts an answered call by its route, status and error code.
  void record(const std::string& route, const httplib::Response& res, double seconds) {
    std::string code;
    // The error code is read back from the body that was sent. A body that is not JSON parses to a
    // discarded value, which is no object, so the code stays empty and only the status is counted.
    if (res.status >= 400) {
      json body = json::parse(res.body, nullptr, false);
      if (body.is_object()) code = body.value("code", std::string());
    }
    metrics.record(route, res.status, code, seconds);
  }

  bool trusted(std::string_view address) const {
    return std::find(options.trusted_proxies.begin(), options.trusted_proxies.end(), address) !=
           options.trusted_proxies.end();
  }

  std::string client_address(const httplib::Request& req) const {
    // The header counts only when the direct peer is a listed proxy; otherwise a client could name
    // any address and get a fresh bucket each time.
    if (!trusted(req.remote_addr) || !req.has_header("X-Forwarded-For")) return req.remote_addr;
    // Every X-Forwarded-For header, in order, as one list.
    std::string list;
    for (auto [it, end] = req.headers.equal_range("X-Forwarded-For"); it != end; ++it)
      list += (list.empty() ? "" : ",") + it->second;
    std::string_view rest = list;
    // Walks the list from the right, where the nearest proxy added its entry, and takes the first
    // hop that is not a listed proxy. With p listed, "x, y, p" gives y; x is never looked at,
    // since the client may have sent it. If all hops are blank or listed, the peer's own address
    // is used.
    while (!rest.empty()) {
      const auto comma = rest.rfind(',');
      std::string_view hop = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
      const auto first = hop.find_first_not_of(" \t");
      if (first == std::string_view::npos) continue;
      hop = hop.substr(first, hop.find_last_not_of(" \t") - first + 1);
      // The cut at 64 characters bounds the size of the key that the limiters store.
      if (!trusted(hop)) return std::string(hop.substr(0, 64));
    }
    return req.remote_addr;
  }

  void refuse(httplib::Response& res, ErrorCode code, std::string message) {
    answer(res, Error{code, std::move(message)});
  }

  // Runs one API call from body to answer. `type_index` comes from the route table and fixes the
  // request type. Each early return has already filled in `res`, so the POST handler can record
  // the outcome in the same way on every normal return.
  void call(const httplib::Request& req, httplib::Response& res, std::size_t type_index) {
    json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded() || !body.is_object())
      return refuse(res, ErrorCode::InvalidRequest, "The body must be a JSON object.");
    // The object made by variant_at is a temporary, but kType is a static member, so the view
    // stays valid.
    const std::string_view type =
        std::visit([](const auto& r) { return std::string_view(r.kType); }, variant_at(type_index));
    // The body may leave its type out, but may not contradict the route.
    if (auto it = body.find("type"); it != body.end() && *it != type)
      return refuse(res, ErrorCode::InvalidRequest, "The body's type does not match the route.");
    body["type"] = type;
    Call call;
    try {
      // Both inner pairs start with a string, so the JSON library builds an object with two
      // members here and not an array of arrays.
      call = call_from_json(json{{"session_ticket", req.get_header_value(kTicketHeader)},
                                 {"request", std::move(body)}});
    } catch (const ProtocolError& e) {
      return refuse(res, ErrorCode::InvalidRequest, e.what());
    }
    call.address = client_address(req);
    // The address first, then the account: a flood from one address never spends the
    // account's allowance, and one account cannot be hammered from many addresses.
    double wait = 0;
    if (is_login(call.request)) {
      wait = logins.take(call.address);
      if (wait == 0) wait = account_logins.take(login_key(call.request));
    } else if (is_write(call.request)) {
      wait = writes.take(call.address);
      // Only a call that its address may make is charged to the account. When the ticket gives no
      // player there is no account to charge, and the call goes on to service.handle.
      if (wait == 0) {
        if (auto player = service.ticket_player(call.session_ticket))
          wait = account_writes.take(*player);
      }
    }
    if (wait > 0) {
      // Rounded up so that a client that waits as told finds a token: 1.5 s becomes 2. As wait is
      // above 0 here, the header says at least 1.
      const auto seconds = static_cast<long>(std::ceil(wait));
      res.set_header("Retry-After", std::to_string(seconds));
      return refuse(res, ErrorCode::LimitExceeded,
                    "Too many requests; try again in " + std::to_string(seconds) + " s.");
    }
    const auto start = Clock::now();
    Answer result = service.handle(call);
    // A session ticket well into its life comes back renewed in the answer's ticket header.
    if (!call.session_ticket.empty() && !std::holds_alternative<Error>(result)) {
      if (auto fresh = service.renew_ticket(call.session_ticket))
        res.set_header(kTicketHeader, *fresh);
    }
    // The clock is read after the renewal, so the recorded time covers renew_ticket as well as
    // handle.
    metrics.record_storage(std::chrono::duration<double>(Clock::now() - start).count());
    // A failure of the store or of the server is the operator's business: its details go to the
    // log, and the client learns only what happened and that it may try again.
    if (auto* error = std::get_if<Error>(&result);
        error &&
        (error->code == ErrorCode::StorageError || error->code == ErrorCode::InternalError)) {
      if (options.log) options.log(req.path + " failed: " + error->message);
      // `error` points into `result`, so this changes what answer() sends below. The log line has
      // to come first, while the detailed message is still there.
      error->message = error->code == ErrorCode::StorageError
                           ? "The back end could not reach its storage; try again later."
                           : "The back end failed to answer; try again later.";
    }
    answer(res, result);
  }

  // A default-constructed request of the type at `index`.
  static Request variant_at(std::size_t index) {
    // Turns a run-time index into a compile-time type by trying the alternatives in turn. For
    // index 2 the first two give false, the third is emplaced and gives true, and || stops there.
    // An index past the end leaves the first alternative in place.
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      Request out;
      (void)((I == index ? (out.emplace<I>(), true) : false) || ...);
      return out;
    }
    (std::make_index_sequence<std::variant_size_v<Request>>());
  }

  void serve_file(const httplib::Request& req, httplib::Response& res) {
    std::filesystem::path file = file_below(options.web_root, req.path);
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_directory(file, ec)) file /= "index.html";
    const bool plain = !file.empty() && std::filesystem::is_regular_file(file, ec);
    std::filesystem::path gz = file;
    gz += ".gz";
    // A .gz file beside the requested one is enough by itself; the plain file need not exist. The
    // error_code overloads make a failed lookup count as "no such file" instead of throwing.
    const bool zipped = !file.empty() &&
                        req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos &&
                        std::filesystem::is_regular_file(gz, ec);
    std::string data;
    if (!(zipped ? read_file(gz, data) : plain && read_file(file, data))) {
      res.status = 404;
      res.set_content("Not found\n", "text/plain; charset=utf-8");
      return;
    }
    const auto& sent = zipped ? gz : file;
    // Made of the size sent and the time of the last change, so a replaced file gets a new tag. A
    // compressed file of 120 bytes gives "120-<time>-gz"; the ending keeps it apart from the plain
    // form.
    const std::string etag =
        "\"" + std::to_string(data.size()) + "-" +
        std::to_string(std::filesystem::last_write_time(sent, ec).time_since_epoch().count()) +
        (zipped ? "-gz\"" : "\"");
    res.set_header("ETag", etag);
    // Tells caches that the same URL has two forms, so that a compressed one is not handed to a
    // client that did not ask for it.
    res.set_header("Vary", "Accept-Encoding");
    // Pages are checked with the server before each reuse, which makes a new release visible at
    // once; other files may be reused for an hour.
    res.set_header("Cache-Control",
                   file.extension() == ".html" ? "no-cache" : "public, max-age=3600");
    if (zipped) res.set_header("Content-Encoding", "gzip");
    // The tag and cache headers are already set, so the 304 carries them, and leaving here keeps
    // it without a body.
    if (req.get_header_value("If-None-Match") == etag) {
      res.status = 304;
      return;
    }
    // The type comes from `file`, not from the .gz that may have been read: app.js.gz goes out as
    // JavaScript, and Content-Encoding tells the client to unpack it.
    res.set_content(std::move(data), std::string(content_type_of(file)));
  }
};

// Sets up everything up to a bound port, so port() is valid before run() is called. Throws
// std::runtime_error when the TLS files cannot be used or the port cannot be bound.
HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {
  Impl& m = *impl_;
  // One of the two paths is enough to ask for TLS, so a half-filled pair ends in the is_valid
  // check and not in a plain HTTP server.
  const bool tls = !m.options.tls_cert.empty() || !m.options.tls_key.empty();
  if (tls) {
    auto ssl =
        std::make_unique<httplib::SSLServer>(m.options.tls_cert.c_str(), m.options.tls_key.c_str());
    if (!ssl->is_valid()) throw std::runtime_error("the TLS certificate or key cannot be used");
    m.server = std::move(ssl);
  } else {
    m.server = std::make_unique<httplib::Server>();
  }
  httplib::Server& s = *m.server;
  const HttpLimits& limits = m.options.limits;
  s.set_payload_max_length(limits.max_body_bytes);
  s.set_read_timeout(limits.read_timeout);
  s.set_write_timeout(limits.write_timeout);
  const std::size_t threads = std::max<std::size_t>(1, limits.threads);
  // `threads` is captured by value because the library calls this when it starts to serve, after
  // the constructor has returned. The library takes ownership of the pool.
  s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

  // Fills the route table from the alternatives of Request, so a type added to the variant gets
  // its route without a change here.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((m.routes[http_route_of(std::variant_alternative_t<I, Request>::kType)] = I), ...);
  }
  (std::make_index_sequence<std::variant_size_v<Request>>());

  s.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok\n", "text/plain; charset=utf-8");
  });
  s.Get("/metrics", [&m](const httplib::Request&, httplib::Response& res) {
    res.set_content(m.metrics.text(), "text/plain; version=0.0.4; charset=utf-8");
  });
  s.Post(R"(/v1/([A-Za-z]+))", [&m](const httplib::Request& req, httplib::Response& res) {
    const auto start = Clock::now();
    auto it = m.routes.find(req.path);
    // An unknown path is refused before record, so made-up names cannot add routes to the metrics.
    if (it == m.routes.end())
      return m.refuse(res, ErrorCode::InvalidRequest, "There is no call at " + req.path + ".");
    m.call(req, res, it->second);
    m.record(req.path, res, std::chrono::duration<double>(Clock::now() - start).count());
  });
  // Registered after /healthz and /metrics: the library tries GET handlers in order, and this
  // pattern matches those paths too.
  if (!m.options.web_root.empty())
    s.Get(R"(/.*)",
          [&m](const httplib::Request& req, httplib::Response& res) { m.serve_file(req, res); });
  s.set_error_handler([&m](const httplib::Request& req, httplib::Response& res) {
    // An answer that already has a body came from a handler, and its text is kept.
    if (!res.body.empty()) return;
    if (res.status == 413) {
      m.refuse(
          res, ErrorCode::InvalidRequest,
          "The body is larger than " + std::to_string(m.options.limits.max_body_bytes) + " bytes.");
      // refuse has just set 400, the status of InvalidRequest, so 413 is put back before it is
      // recorded. The POST handler did not run for this request, which is why the count is made
      // here, with a duration of 0.
      res.status = 413;
      if (m.routes.count(req.path)) m.record(req.path, res, 0);
    } else if (res.status == 404) {
      res.set_content("Not found\n", "text/plain; charset=utf-8");
    }
  });
  s.set_exception_handler(
      [&m](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        // The client gets a general message; the exception's own text is not passed on.
        m.refuse(res, ErrorCode::InternalError, "The server failed to answer.");
      });
  if (m.options.log)
    s.set_logger([&m](const httplib::Request& req, const httplib::Response& res) {
      m.options.log(req.method + " " + req.path + " " + std::to_string(res.status));
    });

  // The HTTP library listens with a queue of 5 unaccepted connections, which drops bursts of
  // clients (they retry only after a second or more). The socket is taken as it is made and its
  // queue lengthened once bound; listen() on a listening socket only changes the queue.
  s.set_socket_options([&m](socket_t sock) {
    // Setting this callback replaces the library's own socket options, so address reuse is asked
    // for here. Without it a restart could fail to bind while old connections are still closing.
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    m.listening = sock;
  });
  // Port 0 asks the system for a free one, and m.port then holds the number it chose. Both
  // branches give -1 on failure.
  m.port = m.options.port == 0
               ? s.bind_to_any_port(m.options.host)
               : (s.bind_to_port(m.options.host, m.options.port) ? m.options.port : -1);
  if (m.port < 0)
    throw std::runtime_error("cannot listen on " + m.options.host + ":" +
                             std::to_string(m.options.port));
  if (m.listening >= 0) ::listen(m.listening, SOMAXCONN);
}

// The handlers refer to the Impl, so serving is stopped before it is destroyed. A thread that is
// inside run() must be joined first, since it is still using the server.
HttpServer::~HttpServer() { stop(); }

int HttpServer::port() const { return impl_->port; }

// Blocks until stop() is called, normally from another thread. The port was bound in the
// constructor.
bool HttpServer::run() { return impl_->server->listen_after_bind(); }

void HttpServer::stop() {
  if (impl_->server) impl_->server->stop();
}

std::string HttpServer::metrics_text() const { return impl_->metrics.text(); }

}  // namespace service
