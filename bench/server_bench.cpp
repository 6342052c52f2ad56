// creak-server under load, on loopback only, per core: the server runs in a process of its own
// pinned to the first N usable cores (N = 1, 2) and the 1,000 concurrent clients run in this
// process on the other cores. Each client logs in (creating its account), saves its game record a
// fixed number of times and logs in again a few times; then half of the clients save while the
// other half read (their record and the leaderboard), which shows whether reads wait behind
// writes. Two connection modes: a new connection per request, and HTTP keep-alive as the game's
// HttpBackend does it. The run is bounded by the request count and by a deadline, after which
// clients stop where they are.
//
// Reported per phase: requests per second of wall time, the 99th- and 50th-percentile latency,
// and requests per second of the server process's own CPU time (user + system, read from /proc).
// On a machine shared with other work the pinned cores are not the server's alone, so the rate per
// CPU-second is the steadier per-core figure. Read them from an optimised build (the release
// preset). The PostgreSQL runs need CREAK_BENCH_POSTGRESQL naming a database kept for benchmarks
// (each run logs in new ids); the database server's own processes are not pinned or counted.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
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
constexpr int kLoginsPerClient = 5;
constexpr auto kDeadline = std::chrono::seconds(90);

struct Phase {
  std::vector<double> seconds;  // one per answered request
  int failed = 0;
  double wall = 0;
  double server_cpu = 0;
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

// The CPU seconds (user + system) a process has used so far.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  // Fields after the name start at the state (field 3); utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stod(field);
    if (n == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<int> usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

void pin(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// A server in a child process pinned to `cpus`; it serves until the pipe to it closes.
struct ServerProcess {
  pid_t pid = -1;
  int port = 0;
  int control = -1;  // closing it stops the server

  ServerProcess(const std::string& location, std::size_t threads, const std::vector<int>& cpus) {
    int to_child[2], to_parent[2];
    if (pipe(to_child) != 0 || pipe(to_parent) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(to_child[1]);
      close(to_parent[0]);
      pin(cpus);
      int code = 0;
      try {
        service::Config config{location, {{"CREAK", {}}}, {}};
        // A database kept between runs needs the same key each time.
        config.server_key = *service::ServerKey::from_hex(std::string(64, 'b'));
        config.limits.ticket_lifetime = std::chrono::hours(24);
        // Runs on a kept database create accounts from one address again and again.
        config.limits.max_accounts_per_address_per_hour = 1u << 30;
        config.connections = std::min<std::size_t>(threads, 32);
        service::Service service(std::move(config));
        service::HttpOptions options;
        options.port = 0;
        options.limits.threads = threads;
        options.limits.login_burst = options.limits.write_burst = 1e9;
        options.limits.logins_per_second = options.limits.writes_per_second = 1e9;
        options.limits.account_login_burst = options.limits.account_write_burst = 1e9;
        options.limits.account_logins_per_second = options.limits.account_writes_per_second = 1e9;
        service::HttpServer server(service, options);
        std::thread serving([&] { server.run(); });
        const int port = server.port();
        (void)!write(to_parent[1], &port, sizeof port);
        char byte;
        while (read(to_child[0], &byte, 1) > 0) {
        }
        server.stop();
        serving.join();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "server_bench: the server failed: %s\n", e.what());
        code = 1;
      }
      _exit(code);
    }
    close(to_child[0]);
    close(to_parent[1]);
    control = to_child[1];
    if (read(to_parent[0], &port, sizeof port) != sizeof port) port = 0;
    close(to_parent[0]);
  }
  ~ServerProcess() {
    if (control >= 0) close(control);
    if (pid > 0) {
      int status = 0;
      // A server that does not stop within the deadline is killed.
      const auto until = Clock::now() + std::chrono::seconds(30);
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
};

void BM_ServerUnderLoad(benchmark::State& state, bool postgresql, bool keep_alive) {
  if (postgresql && !postgresql_url()) {
    state.SkipWithError("set CREAK_BENCH_POSTGRESQL to a PostgreSQL database's URL");
    return;
  }
  const auto cores = static_cast<std::size_t>(state.range(0));
  const std::vector<int> cpus = usable_cpus();
  if (cpus.size() < cores + 2) {
    state.SkipWithError("too few cores to keep the clients off the server's");
    return;
  }
  const std::vector<int> server_cpus(cpus.begin(), cpus.begin() + static_cast<long>(cores));
  const std::vector<int> client_cpus(cpus.begin() + static_cast<long>(cores), cpus.end());
  // The HTTP library gives each connection a thread of its own while it lasts, so kept-alive
  // clients need a thread each; with a connection per request a small pool serves them all.
  const std::size_t threads = keep_alive ? kClients + 16 : 32;
  const creak_test::TempDir temp("creak-server-bench");
  const std::filesystem::path& dir = temp.path();
  for (auto _ : state) {
    ServerProcess server(postgresql ? postgresql_url() : (dir / "load.sqlite").string(), threads,
                         server_cpus);
    if (server.port == 0) {
      state.SkipWithError("the server did not start");
      break;
    }
    pin(client_cpus);
    const std::string run = std::to_string(std::random_device{}()) + "-";
    const int port = server.port;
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
          http.set_keep_alive(keep_alive);
          http.set_connection_timeout(std::chrono::seconds(30));
          http.set_read_timeout(std::chrono::seconds(30));
          ++ready;
          while (!go) std::this_thread::yield();
          work(c, http, per_client[c]);
        });
      while (ready < kClients) std::this_thread::yield();
      const double cpu_before = cpu_seconds(server.pid);
      const auto start = Clock::now();
      go = true;
      for (auto& t : clients) t.join();
      Phase all;
      all.wall = std::chrono::duration<double>(Clock::now() - start).count();
      all.server_cpu = cpu_seconds(server.pid) - cpu_before;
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
    const auto log_in = [&](int times) {
      return [&, times](int c, httplib::Client& http, Phase& out) {
        for (int n = 0; n < times && Clock::now() < stop_at; ++n) {
          auto res = timed(out, http, "/v1/LoginWithCustomId", "",
                           json{{"title_id", "CREAK"},
                                {"custom_id", "load-" + run + std::to_string(c)},
                                {"create_account", true}}
                               .dump());
          if (res && res->status == 200)
            tickets[c] = json::parse(res->body).value("session_ticket", "");
        }
      };
    };

    const Phase created = phase(log_in(1));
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
    const Phase again = phase(log_in(kLoginsPerClient));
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
    mixed_reads.server_cpu = mixed_saves.server_cpu;
    for (auto& p : read_side) {
      mixed_reads.seconds.insert(mixed_reads.seconds.end(), p.seconds.begin(), p.seconds.end());
      mixed_reads.failed += p.failed;
    }
    pin(cpus);

    const auto report = [&](const char* name, const Phase& p) {
      const auto answered = static_cast<double>(p.seconds.size());
      state.counters[std::string(name) + "_per_s"] = answered / std::max(p.wall, 1e-9);
      state.counters[std::string(name) + "_per_cpu_s"] = answered / std::max(p.server_cpu, 1e-9);
      state.counters[std::string(name) + "_p99_ms"] = percentile(p.seconds, 0.99) * 1000;
      state.counters[std::string(name) + "_p50_ms"] = percentile(p.seconds, 0.50) * 1000;
      state.counters[std::string(name) + "_failed"] = p.failed;
    };
    report("new_logins", created);
    report("saves", saved);
    report("logins", again);
    report("mixed_saves", mixed_saves);
    report("mixed_reads", mixed_reads);
    state.counters["server_cores"] = static_cast<double>(cores);
    state.counters["server_threads"] = static_cast<double>(threads);
  }
}

void Cores(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
}
BENCHMARK_CAPTURE(BM_ServerUnderLoad, sqlite_fresh, false, false)->Apply(Cores);
BENCHMARK_CAPTURE(BM_ServerUnderLoad, sqlite_keep_alive, false, true)->Apply(Cores);
BENCHMARK_CAPTURE(BM_ServerUnderLoad, postgresql_fresh, true, false)->Apply(Cores);
BENCHMARK_CAPTURE(BM_ServerUnderLoad, postgresql_keep_alive, true, true)->Apply(Cores);

}  // namespace
