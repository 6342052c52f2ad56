// The back end's hot requests on a database file in WAL mode: the top-100 leaderboard among a
// million players, and a save of the game record through an update of user data.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "service/service.h"
#include "service/sqlite.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kPlayers = 1'000'000;

service::Config config(const std::string& path) { return {path, {{"creak", {}}}, {}}; }

std::string login(service::Service& service, const std::string& custom_id) {
  const auto answer =
      service.handle({"", service::LoginWithCustomIdRequest{"creak", custom_id, true}});
  return std::get<service::LoginAnswer>(answer).session_ticket;
}

// A service over its own database file, removed at exit.
struct Database {
  explicit Database(void (*fill)(const std::string& path) = nullptr)
      : path(dir.file("backend.sqlite")) {
    { service::Service schema(config(path)); }
    if (fill) fill(path);
    service = std::make_unique<service::Service>(config(path));
    ticket = login(*service, "bench");
  }
  const creak_test::TempDir dir{"creak-bench"};
  std::string path;
  std::unique_ptr<service::Service> service;
  std::string ticket;
};

// Writes the players and their scores straight into the schema, all in one transaction; going
// through a million logins would time the set-up rather than the query.
void fill_million_players(const std::string& path) {
  service::sqlite::Database db(path);
  service::sqlite::Transaction transaction(db, service::sqlite::TransactionMode::Immediate);
  auto player = db.prepare(
      "INSERT INTO players (player_id, title_id, origination, display_name, created_at,"
      " last_login_at) VALUES (?1, 'creak', ?2, ?3, 0, 0)");
  auto statistic =
      db.prepare("INSERT INTO statistics (title_id, name) VALUES ('creak', 'TotalScore')");
  statistic.run();
  const std::int64_t statistic_id = sqlite3_last_insert_rowid(db.handle());
  auto value = db.prepare(
      "INSERT INTO statistic_values (statistic, player, value, seq) VALUES (?1, ?2, ?3, ?4)");
  const char* origins[] = {"CustomId", "AndroidDevice", "GameCenter", "GooglePlay"};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> score(0, 250'000);  // plenty of ties
  char id[17];
  for (int i = 1; i <= kPlayers; ++i) {
    // Multiplying by an odd constant is a bijection, so the ids are distinct and look random.
    std::snprintf(id, sizeof id, "%016llX",
                  static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull);
    player.bind_all(std::string_view(id), origins[i % 4], "Player " + std::to_string(i)).run();
    const std::int64_t row = sqlite3_last_insert_rowid(db.handle());
    value.bind_all(statistic_id, row, score(random), i).run();
  }
  db.exec("UPDATE statistics SET next_seq = 1000001");
  transaction.commit();
}

void BM_LeaderboardTop100(benchmark::State& state) {
  static Database db(fill_million_players);
  const service::Call call{db.ticket, service::GetLeaderboardRequest{"TotalScore", 0, 100}};
  for (auto _ : state) {
    auto answer = db.service->handle(call);
    const auto& entries = std::get<service::GetLeaderboardAnswer>(answer).leaderboard.value();
    if (entries.size() != 100) state.SkipWithError("short leaderboard");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LeaderboardTop100)->Unit(benchmark::kMicrosecond);

void BM_SaveGameRecord(benchmark::State& state) {
  Database db;
  std::int64_t score = 0;
  for (auto _ : state) {
    // The record the game saves after each completed level.
    std::string record = R"({"LevelCompleted":4,"TotalScores":)" + std::to_string(++score) +
                         R"(,"Coins":120,"Cash":35,"PlayerName":"Night Owl","SetPlayerName":true})";
    auto answer = db.service->handle(
        {db.ticket, service::UpdateUserDataRequest{{{"GameData", std::move(record)}}, {}}});
    if (!std::holds_alternative<service::UpdateUserDataAnswer>(answer)) {
      state.SkipWithError("save refused");
    }
  }
  state.SetItemsProcessed(state.iterations());
}
// The save waits on the database's file writes: wall time is what the player waits.
BENCHMARK(BM_SaveGameRecord)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
