// Migrations are append-only: a released step is never edited, a change is a new step.
#include "service/schema.h"

#include <array>
#include <string>

namespace service {
namespace {

// Player rows keep a public id apart from the rowid, so ids handed out reveal nothing about the
// number of accounts. statistic_values is ranked by (value DESC, seq): seq is taken from the
// statistic's counter whenever a value changes, so equal values keep the order in which they
// were reached, and the index answers a top-N query without sorting.
constexpr const char* kInitialSchema = R"sql(
CREATE TABLE players (
  id INTEGER PRIMARY KEY,
  player_id TEXT NOT NULL UNIQUE,
  title_id TEXT NOT NULL,
  origination TEXT NOT NULL,
  display_name TEXT,
  created_at INTEGER NOT NULL,
  last_login_at INTEGER NOT NULL
);
CREATE TABLE identities (
  title_id TEXT NOT NULL,
  provider TEXT NOT NULL,
  external_id TEXT NOT NULL,
  player INTEGER NOT NULL REFERENCES players (id),
  device_model TEXT,
  os TEXT,
  PRIMARY KEY (title_id, provider, external_id)
) WITHOUT ROWID;
CREATE TABLE user_data (
  player INTEGER NOT NULL REFERENCES players (id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  permission TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE (player, key)
);
CREATE TABLE statistics (
  id INTEGER PRIMARY KEY,
  title_id TEXT NOT NULL,
  name TEXT NOT NULL,
  next_seq INTEGER NOT NULL DEFAULT 1,
  UNIQUE (title_id, name)
);
CREATE TABLE statistic_values (
  statistic INTEGER NOT NULL REFERENCES statistics (id),
  player INTEGER NOT NULL REFERENCES players (id),
  value INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY (statistic, player)
) WITHOUT ROWID;
CREATE INDEX statistic_ranking ON statistic_values (statistic, value DESC, seq);
)sql";

// Login identifiers become keyed hashes (the step's code rewrites the rows already stored, see
// migrate's caller); players count their logins, which bounds the sessions a player keeps open;
// the server's keys are checked against the database; accounts created are counted per
// (hashed) address for the hourly quota.
constexpr const char* kHashedIdentifiers = R"sql(
ALTER TABLE players ADD COLUMN login_count INTEGER NOT NULL DEFAULT 0;
CREATE TABLE service_keys (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE account_creations (
  address TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX account_creations_by_address ON account_creations (address, created_at);
CREATE INDEX account_creations_by_age ON account_creations (created_at);
)sql";

constexpr std::array<const char*, 2> kMigrations{kInitialSchema, kHashedIdentifiers};

}  // namespace

std::span<const char* const> schema_migrations() { return kMigrations; }

int schema_version(sqlite::Database& db) {
  return static_cast<int>(db.query_int("PRAGMA user_version"));
}

void migrate(sqlite::Database& db, std::span<const char* const> steps,
             const std::function<void(int)>& after_step) {
  const int known = static_cast<int>(steps.size());
  // The version is read under the write lock, so two processes opening one file at once cannot
  // both run the same step.
  for (;;) {
    sqlite::Transaction transaction(db, sqlite::TransactionMode::Immediate);
    const int version = schema_version(db);
    if (version > known) {
      throw std::runtime_error("database schema version " + std::to_string(version) +
                               " is newer than this service's " + std::to_string(known));
    }
    if (version == known) return;
    db.exec(steps[static_cast<std::size_t>(version)]);
    if (after_step) after_step(version + 1);
    // The pragma takes no bound parameter; the number is ours, never outside input.
    db.exec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
    transaction.commit();
  }
}

}  // namespace service
