#include "sdk/backend/http_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "sdk/backend/client.h"
#include "service/http_server.h"

namespace sdk::backend {
namespace {

using namespace std::chrono_literals;

service::HttpOptions loopback() {
  service::HttpOptions options;
  options.port = 0;
  return options;
}

// A real creak-server core on a loopback port, and the game's client talking to it over HTTP.
class HttpBackendTest : public ::testing::Test {
 protected:
  HttpBackendTest()
      : service_(service::Config{
            ":memory:", {{"creak", {}, {{"TotalScore", service::Aggregation::Max}}}}, {}}),
        server_(service_, loopback()),
        serving_([this] { server_.run(); }),
        backend_(
            std::make_unique<HttpBackend>("http://127.0.0.1:" + std::to_string(server_.port()))),
        client_(*backend_, queue_) {}
  ~HttpBackendTest() override {
    // The client's idle keep-alive connection goes first, so the server need not wait it out.
    backend_.reset();
    server_.stop();
    serving_.join();
  }

  // Pumps the main-thread queue until `done` holds (answers arrive on the worker).
  template <class Pred>
  void settle(Pred done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      queue_.pump();
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(done()) << "no answer within 2.5 s";
  }

  static ErrorHandler fail_on_error() {
    return [](const BackendError& e) { ADD_FAILURE() << e.report(); };
  }

  LoginResult log_in(const std::string& id) {
    std::optional<LoginResult> result;
    client_.login_with_custom_id(
        {"creak", id, true}, [&](const LoginResult& r) { result = r; }, fail_on_error());
    settle([&] { return result.has_value(); });
    return result.value_or(LoginResult{});
  }

  service::Service service_;
  service::HttpServer server_;
  std::thread serving_;
  std::unique_ptr<HttpBackend> backend_;
  ManualQueue queue_;
  Client client_;
};

// Login, a saved record read back, a statistic that keeps its largest value, the leaderboard
// and a display name, all through HTTP.
TEST_F(HttpBackendTest, TheOnlineProfileFlowRunsOverHttp) {
  LoginResult login = log_in("phone-1");
  EXPECT_TRUE(login.newly_created);
  EXPECT_FALSE(login.player_id.empty());
  EXPECT_TRUE(client_.logged_in());

  bool saved = false;
  client_.update_user_data(
      {{{"GameData", R"({"level":3})"}}, {}}, [&](const UpdateUserDataResult&) { saved = true; },
      fail_on_error());
  settle([&] { return saved; });
  std::optional<GetUserDataResult> data;
  client_.get_user_data(
      {}, [&](const GetUserDataResult& r) { data = r; }, fail_on_error());
  settle([&] { return data.has_value(); });
  ASSERT_TRUE(data->data.count("GameData"));
  EXPECT_EQ(data->data.at("GameData").value, R"({"level":3})");

  int posted = 0;
  for (int score : {40, 25})
    client_.update_player_statistics(
        {{{"TotalScore", score, 0}}}, [&](const UpdatePlayerStatisticsResult&) { ++posted; },
        fail_on_error());
  settle([&] { return posted == 2; });
  std::optional<UpdateDisplayNameResult> named;
  client_.update_user_title_display_name(
      {"Ann"}, [&](const UpdateDisplayNameResult& r) { named = r; }, fail_on_error());
  settle([&] { return named.has_value(); });
  EXPECT_EQ(named->display_name, "Ann");

  std::optional<GetLeaderboardResult> board;
  client_.get_leaderboard(
      {"TotalScore", 0, 10}, [&](const GetLeaderboardResult& r) { board = r; }, fail_on_error());
  settle([&] { return board.has_value(); });
  ASSERT_TRUE(board->leaderboard.has_value());
  ASSERT_EQ(board->leaderboard->size(), 1u);
  EXPECT_EQ(board->leaderboard->front().stat_value, 40);
  EXPECT_EQ(board->leaderboard->front().display_name, "Ann");

  // The same device logs in again to the same account.
  EXPECT_EQ(log_in("phone-1").player_id, login.player_id);
}

TEST_F(HttpBackendTest, AServerThatCannotBeReachedAnswersWithAConnectionError) {
  HttpBackendOptions options;
  options.connect_timeout = 500ms;
  options.first_backoff = 10ms;
  HttpBackend nowhere("http://127.0.0.1:1", options);
  ManualQueue queue;
  Client client(nowhere, queue);
  std::optional<BackendError> error;
  client.login_with_custom_id(
      {"creak", "x", true}, [](const LoginResult&) {}, [&](const BackendError& e) { error = e; });
  for (int i = 0; i < 400 && !error; ++i) {
    queue.pump();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code(), service::ErrorCode::ConnectionError);
  EXPECT_NE(error->message().find("cannot be reached"), std::string::npos) << error->message();
}

// Tickets last a day and are renewed after an hour: a session kept busy outlives its first
// ticket, because the backend sends the renewed one in its place.
TEST(HttpBackendTickets, ARenewedTicketKeepsTheSessionPastTheFirstOnesExpiry) {
  std::atomic<std::int64_t> now_ms{1'700'000'000'000};
  service::Config config{":memory:", {{"creak", {}}}, {}};
  config.limits.ticket_lifetime = 24h;
  config.limits.ticket_renewal_age = 1h;
  config.server_key = *service::ServerKey::from_hex(std::string(64, 'c'));
  config.clock = [&] { return service::Timestamp(std::chrono::milliseconds(now_ms.load())); };
  service::Service service(std::move(config));
  service::HttpServer server(service, loopback());
  std::thread serving([&] { server.run(); });
  {
    HttpBackend backend("http://127.0.0.1:" + std::to_string(server.port()));
    ManualQueue queue;
    Client client(backend, queue);
    const auto await = [&](auto&& done) {
      for (int i = 0; i < 500 && !done(); ++i) {
        queue.pump();
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_TRUE(done());
    };
    std::optional<BackendError> error;
    const auto on_error = [&](const BackendError& e) { error = e; };
    bool in = false;
    client.login_with_custom_id(
        {"creak", "ann", true}, [&](const LoginResult&) { in = true; }, on_error);
    await([&] { return in; });
    const auto read = [&] {
      bool got = false;
      error.reset();
      client.get_user_data(
          {}, [&](const GetUserDataResult&) { got = true; }, on_error);
      await([&] { return got || error.has_value(); });
      return got;
    };
    constexpr std::int64_t kHourMs = 3600 * 1000;
    now_ms += 2 * kHourMs;
    EXPECT_TRUE(read());     // answered with a renewed ticket, good until hour 26
    now_ms += 23 * kHourMs;  // hour 25: the login's own ticket has expired
    EXPECT_TRUE(read()) << (error ? error->report() : "");
    now_ms += 25 * kHourMs;  // hour 50: every ticket of the session has expired
    EXPECT_FALSE(read());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), service::ErrorCode::NotLoggedIn);
  }
  server.stop();
  serving.join();
}

TEST(HttpBackendAddress, OnlyHttpOrHttpsToAHost) {
  for (const char* bad : {"ftp://host", "127.0.0.1:8080", "http://host/v1", ""})
    EXPECT_THROW(HttpBackend{bad}, std::invalid_argument) << bad;
}

}  // namespace
}  // namespace sdk::backend
