/*
 * Exercises the game back end's HTTP server from the outside, at three depths: routes called in
 * process without a socket, a server core on a loopback port run by a thread of the test, and the
 * built binary started as a child process. In the socket tests a server wraps a service, a thread
 * sits in run(), and stop() must come before that thread is joined. Requests are JSON posted to
 * /v1/ routes; a login yields a session ticket, which later calls send in a header. Option parsing
 * is tested apart from all this, with a stand-alone lookup function in place of the process
 * environment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "apps/server/server_options.h"
#include "service/http_server.h"
#include "service/sqlite.h"
#include "service/testing/test_store.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using creak_test::TempDir;

// One title with one statistic, TotalScore, of which the highest value counts. The default
// database lives in memory, so each service built on it starts empty; a test passes a file path
// when a second connection or a later service must see the same data. Tests that need other limits
// change the returned value before handing it to a service.
service::Config config(const std::string& database = ":memory:") {
  return {database, {{"CREAK", {}, {{"TotalScore", service::Aggregation::Max}}}}, {}};
}

// A real server core on a loopback port, spoken to in raw HTTP.
class HttpServerTest : public ::testing::Test {
 protected:
  // Called by each test itself, so that it can choose limits and fill web_ first. Port 0 lets the
  // system pick a free port, which keeps parallel runs from colliding; the client learns the
  // number from port(), which must therefore be known once the server is constructed, before run()
  // gets going in its thread.
  void start(service::HttpLimits limits = {}) {
    service::HttpOptions options;
    options.port = 0;
    options.web_root = web_.path();
    options.limits = limits;
    server_ = std::make_unique<service::HttpServer>(service_, options);
    serving_ = std::thread([this] { server_->run(); });
    http_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  // Runs even when a test ended early on a failed ASSERT. stop() has to come first, since run()
  // would otherwise keep the join waiting, and a thread still joinable at destruction would
  // terminate the whole test program. The two checks cover a test that ended before start().
  void TearDown() override {
    if (server_) server_->stop();
    if (serving_.joinable()) serving_.join();
  }

  // An empty ticket leaves the header out altogether, which is how a test acts as a client that
  // never logged in. The result converts to false when no answer came back, so check it before
  // reading the status.
  httplib::Result post(const std::string& route, const json& body, const std::string& ticket = "") {
    httplib::Headers headers;
    if (!ticket.empty()) headers.emplace("X-Session-Ticket", ticket);
    return http_->Post(route, headers, body.dump(), "application/json");
  }
  // Since create_account is set, the first call with an id makes the account and later calls log
  // in to the same one. A failure is only recorded, not fatal, and may return an empty ticket, so
  // a test that depends on the ticket asserts on it.
  std::string log_in(const std::string& id) {
    auto res = post("/v1/LoginWithCustomId",
                    {{"title_id", "CREAK"}, {"custom_id", id}, {"create_account", true}});
    EXPECT_TRUE(res && res->status == 200);
    return res ? json::parse(res->body).value("session_ticket", "") : "";
  }

  TempDir web_;
  // Declared before server_, which is built on it: members are destroyed in reverse order, so the
  // server goes first.
  service::Service service_{config()};
  std::unique_ptr<service::HttpServer> server_;
  std::thread serving_;
  std::unique_ptr<httplib::Client> http_;
};

// Each row spoils one thing in a request and expects both an HTTP status and an error code in the
// body. Rows about bad input carry a valid ticket, so that the 401 of a missing login cannot hide
// the 400 they look for.
TEST_F(HttpServerTest, RefusedCallsSayWhyWithAStatusToMatch) {
  start();
  const std::string ticket = log_in("phone-1");
  ASSERT_FALSE(ticket.empty());
  const json save = {{"data", {{"GameData", "{}"}}}};
  struct Case {
    const char* what;
    std::string route, body, ticket;
    int status;
    const char* code;
  } cases[] = {
      {"no ticket", "/v1/UpdateUserData", save.dump(), "", 401, "NotLoggedIn"},
      {"a forged ticket", "/v1/UpdateUserData", save.dump(), ticket + "x", 401, "NotLoggedIn"},
      {"no such call", "/v1/DropTables", "{}", ticket, 400, "InvalidRequest"},
      {"not JSON", "/v1/UpdateUserData", "{nope", ticket, 400, "InvalidRequest"},
      {"another call's type", "/v1/UpdateUserData", R"({"type":"GetUserDataRequest"})", ticket, 400,
       "InvalidRequest"},
      {"a field of the wrong kind", "/v1/GetLeaderboard", R"({"max_results":"all"})", ticket, 400,
       "InvalidRequest"},
  };
  // Posts the raw body instead of using post(), because one row sends text that is not JSON at
  // all.
  for (const Case& c : cases) {
    httplib::Headers headers;
    if (!c.ticket.empty()) headers.emplace("X-Session-Ticket", c.ticket);
    auto res = http_->Post(c.route, headers, c.body, "application/json");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    json body = json::parse(res->body, nullptr, false);
    EXPECT_EQ(body.value("type", ""), "Error") << c.what;
    EXPECT_EQ(body.value("code", ""), c.code) << c.what << ": " << res->body;
  }
  // The ticket itself still works.
  auto ok = post("/v1/UpdateUserData", save, ticket);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;
}

TEST_F(HttpServerTest, BodiesOverTheLimitAndLoginFloodsAreRefused) {
  service::HttpLimits limits;
  // A login burst of 3 at 0.5 logins a second: three logins pass at once, then one more is allowed
  // every 1 / 0.5 = 2 seconds. The five logins below must therefore finish within that time for
  // the last two to be refused.
  limits.max_body_bytes = 4096;
  limits.login_burst = 3;
  limits.logins_per_second = 0.5;
  start(limits);
  // 5000 letters in the id alone already pass the 4096 bytes allowed, hence 413.
  auto big = post("/v1/LoginWithCustomId", {{"custom_id", std::string(5000, 'a')}});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);

  std::vector<int> statuses;
  std::string retry_after;
  // Every login uses a new id, p0 to p4, so a limit kept per account cannot be what refuses the
  // last two.
  for (int i = 0; i < 5; ++i) {
    auto res = post(
        "/v1/LoginWithCustomId",
        {{"title_id", "CREAK"}, {"custom_id", "p" + std::to_string(i)}, {"create_account", true}});
    ASSERT_TRUE(res);
    statuses.push_back(res->status);
    if (res->status == 429) {
      retry_after = res->get_header_value("Retry-After");
      EXPECT_EQ(json::parse(res->body).value("code", ""), "LimitExceeded");
    }
  }
  // The body that was too large never reached the limiter.
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429}));
  // The seconds until the next login is allowed, from the rate of 0.5 a second.
  EXPECT_EQ(retry_after, "2");
}

// The server hands the peer's address to the service, which counts the accounts it creates.
TEST(HttpServerQuota, AccountsPerAddressAreCountedFromThePeersAddress) {
  service::Config c = config();
  // Has to be set before the service is constructed, as the configuration is moved into it.
  c.limits.max_accounts_per_address_per_hour = 2;
  service::Service service(std::move(c));
  service::HttpOptions options;
  options.port = 0;
  service::HttpServer server(service, options);
  std::thread serving([&] { server.run(); });
  {
    httplib::Client http("127.0.0.1", server.port());
    std::vector<int> statuses;
    std::string message;
    // "a" and "b" use up the two creations, "c" would be the third and gets 429. The second "a"
    // passes although the quota is spent, which shows that only new accounts count against it.
    for (const char* id : {"a", "b", "c", "a"}) {
      auto res =
          http.Post("/v1/LoginWithCustomId",
                    json{{"title_id", "CREAK"}, {"custom_id", id}, {"create_account", true}}.dump(),
                    "application/json");
      ASSERT_TRUE(res);
      statuses.push_back(res->status);
      if (res->status != 200) message = json::parse(res->body).value("message", "");
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429, 200}));  // "a" exists: a login
    EXPECT_EQ(message,
              "Too many accounts were created from this address in the last hour; at most 2 are"
              " allowed");
  }
  server.stop();
  serving.join();
}

TEST_F(HttpServerTest, OneAccountIsLimitedWithoutHoldingBackOthersAtTheSameAddress) {
  service::HttpLimits limits;
  // The limits shared by an address are raised far out of reach, so any 429 in this test comes
  // from the limits per account.
  limits.login_burst = limits.write_burst = 1000;
  limits.account_login_burst = 2;
  limits.account_logins_per_second = 0.5;
  limits.account_write_burst = 3;
  limits.account_writes_per_second = 0.5;
  start(limits);
  const std::string ann = log_in("ann");
  const std::string bob = log_in("bob");
  const auto login_status = [&](const std::string& id) {
    auto res = post("/v1/LoginWithCustomId",
                    {{"title_id", "CREAK"}, {"custom_id", id}, {"create_account", true}});
    // 0 stands for no answer, so a lost connection shows up as a wrong status in the comparison.
    return res ? res->status : 0;
  };
  // log_in already spent one of ann's two logins. This one is her second and passes, the next is
  // her third and is refused, while bob's second still passes.
  EXPECT_EQ(login_status("ann"), 200);
  EXPECT_EQ(login_status("ann"), 429);
  EXPECT_EQ(login_status("bob"), 200);

  const json save = {{"data", {{"GameData", "{}"}}}};
  std::vector<int> statuses;
  // A burst of 3 writes lets three saves through and refuses the fourth. Logins and writes are
  // counted apart: ann has no logins left here, yet her saves start with a full burst.
  for (int i = 0; i < 4; ++i) statuses.push_back(post("/v1/UpdateUserData", save, ann)->status);
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429}));
  auto limited = post("/v1/UpdateUserData", save, ann);
  // At 0.5 writes a second, the next one is 2 seconds away.
  EXPECT_EQ(limited->get_header_value("Retry-After"), "2");
  EXPECT_EQ(post("/v1/UpdateUserData", save, bob)->status, 200);
  // Reads are not limited.
  EXPECT_EQ(post("/v1/GetUserData", json::object(), ann)->status, 200);
}

// A store that cannot be written (here another connection holds the write lock past the busy
// wait) is reported as such, without the store's own words, which go to the log instead.
TEST(HttpServerStorage, AStorageFailureTellsTheClientNoInternals) {
  TempDir dir;
  // A file, not memory, because the second connection below must open the same database to lock
  // it. The directory is declared before the service, so it is removed only after the service is
  // gone.
  const std::string path = (dir.path() / "locked.sqlite").string();
  service::Service service(config(path));
  std::vector<std::string> log;
  std::mutex log_mutex;
  service::HttpOptions options;
  options.port = 0;
  // Called from the server's threads while the test thread is at work, hence the mutex. The line
  // is a view, so its text is copied into the vector.
  options.log = [&](std::string_view line) {
    std::lock_guard lock(log_mutex);
    log.emplace_back(line);
  };
  service::HttpServer server(service, options);
  std::thread serving([&] { server.run(); });
  {
    httplib::Client http("127.0.0.1", server.port());
    // The save is answered only once the store has given up waiting for the lock, so the client
    // must be willing to wait longer than that.
    http.set_read_timeout(30s);
    auto login = http.Post(
        "/v1/LoginWithCustomId",
        json{{"title_id", "CREAK"}, {"custom_id", "ann"}, {"create_account", true}}.dump(),
        "application/json");
    // The login comes before the lock is taken, since creating an account needs to write too.
    ASSERT_TRUE(login && login->status == 200);
    const std::string ticket = json::parse(login->body).value("session_ticket", "");
    service::sqlite::Database other(path);
    // In SQLite an exclusive transaction keeps other connections from writing until it ends. The
    // ROLLBACK comes before the checks, so the lock is already released if one of them fails.
    other.exec("BEGIN EXCLUSIVE");
    auto res = http.Post("/v1/UpdateUserData", {{"X-Session-Ticket", ticket}},
                         json{{"data", {{"GameData", "{}"}}}}.dump(), "application/json");
    other.exec("ROLLBACK");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    const json body = json::parse(res->body);
    EXPECT_EQ(body.value("code", ""), "StorageError");
    EXPECT_EQ(body.value("message", ""),
              "The back end could not reach its storage; try again later.");
  }
  server.stop();
  serving.join();
  // Read only after the serving thread has been joined.
  std::lock_guard lock(log_mutex);
  bool logged = false;
  // At least one line must name the route and the storage failure, so the cause is kept for the
  // operator; no line may contain the name of the ticket header.
  for (const auto& line : log) {
    logged |= line.starts_with("/v1/UpdateUserData failed: Storage failure: ");
    EXPECT_EQ(line.find(std::string("X-Session")), std::string::npos) << line;
  }
  EXPECT_TRUE(logged);
}

// Behind a trusted load balancer the client is the last untrusted hop of X-Forwarded-For; from
// anyone else the header is ignored, so a client cannot pick its own address.
TEST(HttpServerProxy, OnlyATrustedProxyNamesTheClient) {
  for (const bool trusting : {true, false}) {
    SCOPED_TRACE(trusting ? "trusted" : "not trusted");
    service::Config c = config();
    // With one account allowed per address, the status reveals which address the server counted:
    // 200 for one it had not seen, 429 for one it had.
    c.limits.max_accounts_per_address_per_hour = 1;
    service::Service service(std::move(c));
    service::HttpOptions options;
    options.port = 0;
    // The loopback address is on the list because the test client connects from there, and the
    // header is read only when the peer itself is a trusted proxy.
    if (trusting) options.trusted_proxies = {"10.0.0.5", "127.0.0.1"};
    service::HttpServer server(service, options);
    std::thread serving([&] { server.run(); });
    {
      httplib::Client http("127.0.0.1", server.port());
      std::vector<int> statuses;
      int n = 0;
      // When the proxy is trusted, the first two headers name two new clients and both pass. The
      // third is read from the right: its last entry is a listed proxy and is skipped, the one
      // before it is the client of the first request, so 429; the entry further left has no say.
      // When it is not trusted, all three count as the loopback peer and only the first passes.
      for (const char* forwarded :
           {"198.51.100.1", "198.51.100.2", "203.0.113.9, 198.51.100.1, 10.0.0.5"}) {
        auto res = http.Post("/v1/LoginWithCustomId", {{"X-Forwarded-For", forwarded}},
                             json{{"title_id", "CREAK"},
                                  {"custom_id", "p" + std::to_string(n++)},
                                  {"create_account", true}}
                                 .dump(),
                             "application/json");
        ASSERT_TRUE(res);
        statuses.push_back(res->status);
      }
      EXPECT_EQ(statuses,
                trusting ? (std::vector<int>{200, 200, 429}) : (std::vector<int>{200, 429, 429}));
    }
    server.stop();
    serving.join();
  }
}

// The routes without a socket (as the fuzz target drives them) answer as they do over one.
TEST(HttpServerInProcess, ServeAnswersAsASocketWould) {
  service::Service service(config());
  service::HttpOptions options;
  // With a port of -1 the server opens no socket: run() returns false at once and requests go in
  // through serve().
  options.port = -1;
  options.limits.max_body_bytes = 1024;
  service::HttpServer server(service, options);
  EXPECT_FALSE(server.run());  // nothing to listen on
  const std::string login = R"({"title_id":"CREAK","custom_id":"ann","create_account":true})";
  // Uses EXPECT because GoogleTest's fatal assertions work only in functions that return void.
  const auto ticket_of = [&] {
    auto answer = server.serve({"POST", "/v1/LoginWithCustomId", {}, login});
    EXPECT_EQ(answer.status, 200) << answer.body;
    return json::parse(answer.body).value("session_ticket", "");
  };
  const std::string ticket = ticket_of();
  ASSERT_FALSE(ticket.empty());
  struct Case {
    service::HttpRequestData request;
    int status;
    // Only a part of the answer's body, so the rest of the wording may change without breaking the
    // test.
    const char* body_holds;
  };
  // The rows also pin down the order of the checks. Without a ticket, an unknown call gets 400 and
  // a body of 2000 bytes against a limit of 1024 gets 413, not 401, so both are decided before the
  // login is looked at. The last row is a 404 as this server was given no web root.
  const Case cases[] = {
      {{"POST", "/v1/GetUserData", {{"X-Session-Ticket", ticket}}, "{}"}, 200, "\"data\""},
      {{"POST", "/v1/GetUserData", {}, "{}"}, 401, "NotLoggedIn"},
      {{"POST", "/v1/GetUserData", {{"X-Session-Ticket", ticket}}, "[1]"}, 400, "JSON object"},
      {{"POST", "/v1/NoSuchCall", {}, "{}"}, 400, "no call"},
      {{"POST", "/v1/GetUserData", {}, std::string(2000, ' ')}, 413, "larger than 1024"},
      {{"GET", "/healthz", {}, ""}, 200, "ok"},
      {{"GET", "/metrics", {}, ""}, 200, "creak_requests_total"},
      {{"GET", "/index.html", {}, ""}, 404, "Not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.path);
    const auto answer = server.serve(c.request);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    EXPECT_NE(answer.body.find(c.body_holds), std::string::npos) << answer.body;
  }
}

TEST_F(HttpServerTest, HealthAndMetricsCountRequestsByRoute) {
  start();
  auto health = http_->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, "ok\n");
  log_in("phone-1");
  // Sent without a ticket on purpose, to put one refused request into the counters.
  post("/v1/UpdateUserData", {{"data", {{"GameData", "{}"}}}});
  auto metrics = http_->Get("/metrics");
  ASSERT_TRUE(metrics);
  const std::string& text = metrics->body;
  // Exact counts work because GoogleTest builds a new fixture, and with it a new server, for every
  // test.
  for (const char* line :
       {"creak_requests_total{route=\"/v1/LoginWithCustomId\",status=\"200\"} 1",
        "creak_requests_total{route=\"/v1/UpdateUserData\",status=\"401\"} 1",
        "creak_errors_total{route=\"/v1/UpdateUserData\",code=\"NotLoggedIn\"} 1",
        "creak_request_duration_seconds_count{route=\"/v1/LoginWithCustomId\"} 1",
        "creak_storage_duration_seconds_count 2"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HttpServerTest, ServesTheWebBuildWithItsTypesAndNothingOutsideIt) {
  web_.write("index.html", "<!doctype html>");
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  web_.write("creak.wasm", std::string("\0asm", 4));
  web_.write("creak.js", "plain");
  // A compressed twin beside the original: it is sent in place of creak.js to clients that accept
  // gzip, under the same path.
  web_.write("creak.js.gz", "zipped");
  web_.write(".secret", "key");
  start();
  auto page = http_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
  auto wasm = http_->Get("/creak.wasm");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");

  auto zipped = http_->Get("/creak.js", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
  auto plain = http_->Get("/creak.js", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, "plain");
  // Sends back the ETag of the answer above; 304 tells the client that its copy is still current,
  // without sending the body again.
  auto again = http_->Get("/creak.js", {{"If-None-Match", plain->get_header_value("ETag")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);

  // A hidden file that does exist, a climb out of the web root written plainly and
  // percent-encoded, and a file that is missing. All get the same 404, so the status does not give
  // away that .secret is there.
  for (const char* path : {"/.secret", "/../etc/passwd", "/%2e%2e/etc/passwd", "/nope.js"}) {
    auto res = http_->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST(ServerOptions, EnvironmentThenCommandLine) {
  std::map<std::string, std::string> env = {{"CREAK_SERVER_PORT", "9000"},
                                            {"CREAK_SERVER_DATABASE", "/var/lib/creak.db"},
                                            {"CREAK_SERVER_SECRET_KEY", "s3cret"}};
  // Returns null for an unset variable, as the standard getenv does. The pointer leads into the
  // map, so the map must not change while it is in use.
  auto getenv = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  server_app::ServerOptions o;
  bool help = false;
  std::string error;
  // The port is set in both places and the command line's 9100 wins over 9000; the database and
  // the secret key are set only in the environment and stay. Both ways of writing a value, "--port
  // 9100" and "--web=site", are covered.
  ASSERT_TRUE(server_app::parse_server_options({"--port", "9100", "--web=site", "--quiet"}, getenv,
                                               o, help, error))
      << error;
  EXPECT_EQ(o.http.port, 9100);
  EXPECT_EQ(o.database, "/var/lib/creak.db");
  EXPECT_EQ(o.http.web_root, "site");
  EXPECT_EQ(o.secret_key, "s3cret");
  EXPECT_TRUE(o.quiet);

  // An empty environment, so that the results below depend on the arguments alone.
  auto none = [](const char*) -> const char* { return nullptr; };
  // Errors are compared word for word. The row with --secret-key keeps the rule that this key is
  // not accepted on the command line, and its message names the option without repeating the
  // value.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--port", "70000"}, "--port needs a number from 0 to 65535"},
      {{"--port"}, "--port needs a value"},
      {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
      {{"--secret-key", "x"}, "unknown option --secret-key"},
      {{"serve"}, "unexpected argument serve"},
  };
  for (const Case& c : cases) {
    server_app::ServerOptions out;
    EXPECT_FALSE(server_app::parse_server_options(c.args, none, out, help, error));
    EXPECT_EQ(error, c.error);
  }
  // The server key: from the environment or a file, checked, and never quoted in an error.
  {
    TempDir dir;
    // 64 hexadecimal digits and a line end, as an editor would leave it; the line end must not
    // count as part of the key.
    dir.write("key", std::string(64, 'e') + "\n");
    dir.write("short", "abcd");
    server_app::ServerOptions keyed;
    ASSERT_TRUE(
        server_app::parse_server_options({"--key-file", (dir.path() / "key").string(),
                                          "--ticket-hours", "2", "--accounts-per-hour", "5"},
                                         none, keyed, help, error))
        << error;
    EXPECT_EQ(keyed.server_key.bytes(),
              service::ServerKey::from_hex(std::string(64, 'e'))->bytes());
    const service::Limits limits = server_app::service_limits(keyed);
    EXPECT_EQ(limits.ticket_lifetime, std::chrono::hours(2));
    // The renewal age follows from the lifetime: 30 minutes here, a quarter of the 2 hours asked
    // for.
    EXPECT_EQ(limits.ticket_renewal_age, std::chrono::minutes(30));
    EXPECT_EQ(limits.max_accounts_per_address_per_hour, 5u);
    server_app::ServerOptions proxied;
    // The empty entry between the two commas is dropped and does not become a proxy with no name.
    ASSERT_TRUE(server_app::parse_server_options({"--trusted-proxies", "10.0.0.1,,10.0.0.2"}, none,
                                                 proxied, help, error));
    EXPECT_EQ(proxied.http.trusted_proxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_FALSE(server_app::parse_server_options({"--key-file", (dir.path() / "short").string()},
                                                  none, keyed, help, error));
    // The message must not repeat what the file holds, even when that is not a usable key.
    EXPECT_EQ(error.find("abcd"), std::string::npos) << error;
    // 2 + 62 = 64 characters, so the length is right and only the two letters z, which are not
    // hexadecimal digits, can cause the refusal.
    const std::string bad_key = "zz" + std::string(62, '0');
    auto env_key = [&](const char* name) -> const char* {
      // Wrapped in a string_view to compare the text; == on two char pointers would compare their
      // addresses.
      return std::string_view(name) == "CREAK_SERVER_KEY" ? bad_key.c_str() : nullptr;
    };
    EXPECT_FALSE(server_app::parse_server_options({}, env_key, keyed, help, error));
    EXPECT_EQ(error, "CREAK_SERVER_KEY must be 64 hexadecimal digits");
    server_app::ServerOptions plain;
    // Leaving out the key is accepted: it stays empty and the ticket lifetime keeps its default of
    // 24 hours.
    EXPECT_TRUE(server_app::parse_server_options({}, none, plain, help, error));
    EXPECT_TRUE(plain.server_key.empty());
    EXPECT_EQ(server_app::service_limits(plain).ticket_lifetime, std::chrono::hours(24));
  }
  // Asking for help counts as success, so a caller has to look at the flag as well as the result.
  EXPECT_TRUE(server_app::parse_server_options({"--help"}, none, o, help, error));
  EXPECT_TRUE(help);
  EXPECT_NE(server_app::server_usage().find("CREAK_SERVER_SECRET_KEY"), std::string::npos);
}

// The real binary, stopped with SIGTERM while clients are saving: every save it acknowledged is
// in the database when it is opened again.
TEST(CreakServer, SigtermDuringSavesLosesNoAcknowledgedSave) {
  TempDir dir;
  const std::string database = (dir.path() / "server.db").string();
  // The port must be known before the child starts, so it is derived from the process id to keep
  // simultaneous runs apart: process 12345 gives 18000 + 345 = 18345.
  const int port = 18000 + static_cast<int>(::getpid() % 2000);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child becomes the server. The rate limits are raised because a client stops at its first
  // refusal. execl returns only on failure, and then _exit keeps the child from carrying on with
  // the tests as a second copy of the parent.
  if (pid == 0) {
    ::execl(CREAK_SERVER_BINARY, CREAK_SERVER_BINARY, "--port", std::to_string(port).c_str(),
            "--database", database.c_str(), "--quiet", "--writes-per-second", "100000",
            "--logins-per-second", "100000", "--account-writes-per-second", "100000",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  httplib::Client http("127.0.0.1", port);
  http.set_connection_timeout(1s);
  bool up = false;
  // Waits for the server to answer, sleeping at most 200 times 20 ms, or 4 seconds in total.
  for (int i = 0; i < 200 && !up; ++i) {
    up = static_cast<bool>(http.Get("/healthz"));
    if (!up) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(up) << "creak-server did not start";

  constexpr int kClients = 4;
  // The highest save number answered with 200 for each client, or -1 for none. Each thread writes
  // only its own slot and the test reads them after the join, so no lock is needed.
  std::vector<int> acknowledged(kClients, -1);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      auto login = client.Post("/v1/LoginWithCustomId",
                               json{{"title_id", "CREAK"},
                                    {"custom_id", "c" + std::to_string(c)},
                                    {"create_account", true}}
                                   .dump(),
                               "application/json");
      if (!login || login->status != 200) return;
      const std::string ticket = json::parse(login->body).value("session_ticket", "");
      // Has no end of its own: it stops when the server no longer answers with 200. The number is
      // noted only after the answer, so it never runs ahead of what the server acknowledged.
      for (int n = 0;; ++n) {
        auto res = client.Post("/v1/UpdateUserData", {{"X-Session-Ticket", ticket}},
                               json{{"data", {{"GameData", std::to_string(n)}}}}.dump(),
                               "application/json");
        if (!res || res->status != 200) return;
        acknowledged[c] = n;
      }
    });
  // Gives the clients time to log in and start saving, so that the signal arrives in the middle of
  // their work.
  std::this_thread::sleep_for(300ms);
  ::kill(pid, SIGTERM);
  for (auto& t : clients) t.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  // True only if the process ended by itself; one killed by the signal would fail here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The same database, opened again: each client's last acknowledged save is there.
  service::Service reopened(config(database));
  for (int c = 0; c < kClients; ++c) {
    // A client without any acknowledged save would make the comparison below prove nothing.
    ASSERT_GE(acknowledged[c], 0) << "client " << c << " saved nothing";
    // create_account is false, so the login succeeds only if the account itself was stored.
    service::Answer login = reopened.handle(
        {"", service::LoginWithCustomIdRequest{"CREAK", "c" + std::to_string(c), false}});
    auto* answer = std::get_if<service::LoginAnswer>(&login);
    ASSERT_TRUE(answer);
    service::Answer data = reopened.handle({answer->session_ticket, service::GetUserDataRequest{}});
    auto* got = std::get_if<service::GetUserDataAnswer>(&data);
    ASSERT_TRUE(got);
    ASSERT_TRUE(got->data.count("GameData"));
    // At least, not exactly: the server may have stored a save whose answer was lost in the
    // shutdown. With 41 acknowledged, finding 42 is fine and finding 40 means a lost save.
    EXPECT_GE(std::stoi(got->data.at("GameData").value), acknowledged[c]) << "client " << c;
  }
}

}  // namespace

namespace {

// Two real servers on one PostgreSQL database, as behind a load balancer: a login on one is a
// ticket the other accepts, a save on one is read back from the other, and both answer with
// one leaderboard. A password in the database URL never reaches their output.
TEST(CreakServer, TwoInstancesShareOnePostgresqlDatabase) {
  using service::testing::StoreKind;
  // Skipped, not failed, where no PostgreSQL store can be used.
  if (auto reason = service::testing::store_unavailable(StoreKind::Postgresql); !reason.empty())
    GTEST_SKIP() << reason;
  const service::testing::TestStore store(StoreKind::Postgresql);
  TempDir dir;
  // Joined with "&", so the location must already have a query part. The made-up password is a
  // marker to search for in the logs at the end.
  const std::string database = store.location() + "&password=not-for-the-log";
  // Both servers get the same key, which is what makes a ticket signed by one valid on the other.
  const std::string key = "CREAK_SERVER_KEY=" + std::string(64, '7');
  // Doubling leaves room for the second server on base + 1: process 12345 gives 20690 and 20691,
  // and the next process starts at 20692.
  const int base = 20000 + static_cast<int>(::getpid() % 1000) * 2;
  const auto start = [&](int port, const std::string& log) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Standard output and errors both go to the log file, so whatever the server prints can be
      // searched later.
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      // Replaces the whole environment, so no variable set where the tests run can change the
      // servers' options.
      char* env[] = {const_cast<char*>(key.c_str()), nullptr};
      ::execle(CREAK_SERVER_BINARY, CREAK_SERVER_BINARY, "--port", std::to_string(port).c_str(),
               "--database", database.c_str(), "--threads", "4", static_cast<char*>(nullptr), env);
      ::_exit(127);
    }
    return pid;
  };
  const std::string east_log = (dir.path() / "east.log").string();
  const std::string west_log = (dir.path() / "west.log").string();
  const pid_t east_pid = start(base, east_log);
  const pid_t west_pid = start(base + 1, west_log);
  ASSERT_GT(east_pid, 0);
  ASSERT_GT(west_pid, 0);
  httplib::Client east("127.0.0.1", base), west("127.0.0.1", base + 1);
  for (httplib::Client* http : {&east, &west}) {
    http->set_connection_timeout(1s);
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
      up = static_cast<bool>(http->Get("/healthz"));
      if (!up) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(up) << "creak-server did not start";
  }

  const auto post = [](httplib::Client& http, const std::string& route, const json& body,
                       const std::string& ticket = "") {
    httplib::Headers headers;
    if (!ticket.empty()) headers.emplace("X-Session-Ticket", ticket);
    auto res = http.Post(route, headers, body.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 200) << route << ": " << (res ? res->body : "no answer");
    // An empty object after a failure lets later lookups fall back to their defaults.
    return res && res->status == 200 ? json::parse(res->body) : json::object();
  };
  const auto log_in = [&](httplib::Client& http, const std::string& id) {
    return post(http, "/v1/LoginWithCustomId",
                {{"title_id", "CREAK"}, {"custom_id", id}, {"create_account", true}});
  };
  // The ticket comes from east, the save goes to west and the reading back to east, so both the
  // ticket and the data have to cross between the servers.
  const json ann = log_in(east, "ann");
  const std::string ticket = ann.value("session_ticket", "");
  post(west, "/v1/UpdateUserData", {{"data", {{"GameData", "{\"LevelCompleted\":3}"}}}}, ticket);
  const json data = post(east, "/v1/GetUserData", json::object(), ticket);
  EXPECT_EQ(data["data"]["GameData"].value("value", ""), "{\"LevelCompleted\":3}");

  const json bob = log_in(west, "bob");
  const auto score = [&](httplib::Client& http, const json& who, int value) {
    post(http, "/v1/UpdatePlayerStatistics",
         {{"statistics", {{{"statistic_name", "TotalScore"}, {"value", value}}}}},
         who.value("session_ticket", ""));
  };
  // Each score enters through a different server. Bob's 500 beats ann's 300, so he must come first
  // on both.
  score(east, ann, 300);
  score(west, bob, 500);
  const json request = {
      {"statistic_name", "TotalScore"}, {"start_position", 0}, {"max_results", 10}};
  const json from_east = post(east, "/v1/GetLeaderboard", request, ticket);
  const json from_west = post(west, "/v1/GetLeaderboard", request, bob.value("session_ticket", ""));
  EXPECT_EQ(from_east["leaderboard"], from_west["leaderboard"]);
  ASSERT_EQ(from_east["leaderboard"].size(), 2u);
  EXPECT_EQ(from_east["leaderboard"][0].value("player_id", ""), bob.value("player_id", ""));
  EXPECT_EQ(from_east["leaderboard"][1].value("player_id", ""), ann.value("player_id", ""));

  // Both are stopped and waited for before their logs are read, so the files are complete by then.
  for (pid_t pid : {east_pid, west_pid}) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const std::string& log : {east_log, west_log}) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("not-for-the-log"), std::string::npos) << text;
    // The masked form must be present as well, which proves that the URL was logged at all and the
    // search above did not pass for lack of output.
    EXPECT_NE(text.find("password=****"), std::string::npos) << text;
    EXPECT_EQ(text.find(ticket), std::string::npos) << "a ticket reached the log";
  }
}

}  // namespace
