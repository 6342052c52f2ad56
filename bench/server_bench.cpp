// creak-server under load, on loopback only: 1,000 concurrent clients, each with its own
// connection per request, log in (creating their accounts), save their game record a fixed
// number of times and log in again; then half of them save while the other half read (their
// record and the leaderboard), which shows whether reads wait behind writes. The run is bounded by
// the request count and by a deadline, after which clients stop where they are. Reported per phase:
// requests per second and the 99th-percentile latency, with the server's thread count beside them.
// Clients and server share the machine, so the figures are a floor for a server with the machine to
// itself. Read them from an optimised build (the release preset). The same runs go to PostgreSQL
// when CREAK_BENCH_POSTGRESQL names a database kept for benchmarks (each run logs in new ids).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "service/http_server.h"
#include "service/service.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kClients = 1000;
constexpr int kSavesPerClient = 10;
constexpr auto kDeadline = std::chrono::seconds(120);

struct Phase {
  std::vector<double> seconds;  // one per answered request
  int failed = 0;
  double wall = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

// The PostgreSQL database named by CREAK_BENCH_POSTGRESQL (a libpq URL of a database kept for
// benchmarks); without it the PostgreSQL runs are skipped.
const char* postgresql_url() {
  const char* url = std::getenv("CREAK_BENCH_POSTGRESQL");
  return url && *url ? url : nullptr;
}

void BM_ServerUnderLoad(benchmark::State& state, bool postgresql) {
  if (postgresql && !postgresql_url()) {
    state.SkipWithError("set CREAK_BENCH_POSTGRESQL to a PostgreSQL database's URL");
    return;
  }
  const auto server_threads = static_cast<std::size_t>(state.range(0));
  const creak_test::TempDir temp("creak-server-bench");
  const std::filesystem::path& dir = temp.path();
  for (auto _ : state) {
    service::Config config{
        postgresql ? postgresql_url() : (dir / "load.sqlite").string(), {{"CREAK", {}}}, {}};
    // A database kept between runs needs the same key each time; each run logs in new ids.
    config.server_key = *service::ServerKey::from_hex(std::string(64, 'b'));
    const std::string run = std::to_string(std::random_device{}()) + "-";
    config.limits.ticket_lifetime = std::chrono::hours(24);
    // Runs on a kept database create accounts from one address again and again.
    config.limits.max_accounts_per_address_per_hour = 1u << 30;
    config.connections = server_threads;
    service::Service service(std::move(config));
    service::HttpOptions options;
    options.port = 0;
    options.limits.threads = server_threads;
    options.limits.login_burst = options.limits.write_burst = 1e9;
    options.limits.logins_per_second = options.limits.writes_per_second = 1e9;
    options.limits.account_login_burst = options.limits.account_write_burst = 1e9;
    options.limits.account_logins_per_second = options.limits.account_writes_per_second = 1e9;
    service::HttpServer server(service, options);
    std::thread serving([&] { server.run(); });
    const int port = server.port();
    const auto stop_at = Clock::now() + kDeadline;

    std::vector<std::string> tickets(kClients);
    // Runs `work(client)` on every client at once and gathers its latencies.
    const auto phase = [&](auto work) {
      std::vector<Phase> per_client(kClients);
      std::atomic<int> ready{0};
      std::atomic<bool> go{false};
      std::vector<std::thread> clients;
      clients.reserve(kClients);
      for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
          httplib::Client http("127.0.0.1", port);
          http.set_connection_timeout(std::chrono::seconds(30));
          http.set_read_timeout(std::chrono::seconds(30));
          ++ready;
          while (!go) std::this_thread::yield();
          work(c, http, per_client[c]);
        });
      while (ready < kClients) std::this_thread::yield();
      const auto start = Clock::now();
      go = true;
      for (auto& t : clients) t.join();
      Phase all;
      all.wall = std::chrono::duration<double>(Clock::now() - start).count();
      for (auto& p : per_client) {
        all.seconds.insert(all.seconds.end(), p.seconds.begin(), p.seconds.end());
        all.failed += p.failed;
      }
      return all;
    };
    const auto timed = [&](Phase& out, httplib::Client& http, const std::string& route,
                           const std::string& ticket, const std::string& body) -> httplib::Result {
      httplib::Headers headers;
      if (!ticket.empty()) headers.emplace(service::kTicketHeader, ticket);
      const auto start = Clock::now();
      auto res = http.Post(route, headers, body, "application/json");
      if (res && res->status == 200)
        out.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      else
        ++out.failed;
      return res;
    };
    const auto log_in = [&](int c, httplib::Client& http, Phase& out) {
      if (Clock::now() > stop_at) return;
      auto res = timed(out, http, "/v1/LoginWithCustomId", "",
                       json{{"title_id", "CREAK"},
                            {"custom_id", "load-" + run + std::to_string(c)},
                            {"create_account", true}}
                           .dump());
      if (res && res->status == 200)
        tickets[c] = json::parse(res->body).value("session_ticket", "");
    };

    const Phase created = phase(log_in);
    const Phase saved = phase([&](int c, httplib::Client& http, Phase& out) {
      for (int n = 0; n < kSavesPerClient && Clock::now() < stop_at && !tickets[c].empty(); ++n) {
        const json record = {{"LevelCompleted", n},
                             {"TotalScores", n * 100},
                             {"Coins", n},
                             {"Cash", 0},
                             {"PlayerName", "Player " + std::to_string(c)},
                             {"SetPlayerName", true}};
        timed(out, http, "/v1/UpdateUserData", tickets[c],
              json{{"data", {{"GameData", record.dump()}}}}.dump());
      }
    });
    const Phase again = phase(log_in);
    std::vector<Phase> read_side(kClients);
    const Phase mixed_saves = phase([&](int c, httplib::Client& http, Phase& out) {
      for (int n = 0; n < kSavesPerClient && Clock::now() < stop_at && !tickets[c].empty(); ++n) {
        if (c % 2 == 0) {
          timed(out, http, "/v1/UpdateUserData", tickets[c],
                json{{"data", {{"GameData", "{\"LevelCompleted\":" + std::to_string(n) + "}"}}}}
                    .dump());
        } else if (n % 2 == 0) {
          timed(read_side[c], http, "/v1/GetUserData", tickets[c], "{}");
        } else {
          timed(read_side[c], http, "/v1/GetLeaderboard", tickets[c],
                json{{"statistic_name", "TotalScore"}, {"start_position", 0}, {"max_results", 10}}
                    .dump());
        }
      }
    });
    Phase mixed_reads;
    mixed_reads.wall = mixed_saves.wall;
    for (auto& p : read_side) {
      mixed_reads.seconds.insert(mixed_reads.seconds.end(), p.seconds.begin(), p.seconds.end());
      mixed_reads.failed += p.failed;
    }

    server.stop();
    serving.join();

    const auto report = [&](const char* name, const Phase& p) {
      state.counters[std::string(name) + "_per_s"] =
          static_cast<double>(p.seconds.size()) / std::max(p.wall, 1e-9);
      state.counters[std::string(name) + "_p99_ms"] = percentile(p.seconds, 0.99) * 1000;
      state.counters[std::string(name) + "_p50_ms"] = percentile(p.seconds, 0.50) * 1000;
      state.counters[std::string(name) + "_failed"] = p.failed;
    };
    report("new_logins", created);
    report("saves", saved);
    report("logins", again);
    report("mixed_saves", mixed_saves);
    report("mixed_reads", mixed_reads);
    state.counters["server_threads"] = static_cast<double>(server_threads);
  }
}
BENCHMARK_CAPTURE(BM_ServerUnderLoad, sqlite, false)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ServerUnderLoad, postgresql, true)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
