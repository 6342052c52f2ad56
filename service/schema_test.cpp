/*
 * Runs migrate on in-memory databases that are fresh, partly migrated, hit by a failing step or
 * newer than the code. Two tests bring their own short list of steps, so they do not depend on the
 * real schema; the other two use the service's own. Each test opens its own database, so nothing
 * carries over between them.
 */
#include "service/schema.h"

#include <gtest/gtest.h>

#include <array>

namespace service {
namespace {

constexpr std::array<const char*, 3> kSteps{
    "CREATE TABLE t (a INTEGER)",
    "ALTER TABLE t ADD COLUMN b TEXT",
    // Fails half-way: the table it creates must not survive.
    "CREATE TABLE half (a INTEGER); INSERT INTO nowhere VALUES (1)",
};

TEST(Schema, AppliesOnlyTheStepsPastTheStoredVersion) {
  sqlite::Database db(":memory:");
  // Taking a prefix of kSteps plays a release that knows fewer steps.
  migrate(db, std::span(kSteps).first(1));
  EXPECT_EQ(schema_version(db), 1);
  db.exec("INSERT INTO t (a) VALUES (42)");

  migrate(db, std::span(kSteps).first(2));
  EXPECT_EQ(schema_version(db), 2);
  // A second run of the first step would fail on the existing table; the value 42 shows that the
  // row outlived the upgrade.
  EXPECT_EQ(db.query_int("SELECT a FROM t WHERE b IS NULL"), 42);

  migrate(db, std::span(kSteps).first(2));  // nothing left to do
  EXPECT_EQ(schema_version(db), 2);
}

TEST(Schema, FailedStepIsRolledBack) {
  sqlite::Database db(":memory:");
  EXPECT_THROW(migrate(db, kSteps), sqlite::Error);
  // Each step commits by itself, so the two good ones stay although the third throws.
  EXPECT_EQ(schema_version(db), 2);
  EXPECT_EQ(db.query_int("SELECT count(*) FROM sqlite_schema WHERE name = 'half'"), 0);
}

TEST(Schema, NewerDatabaseIsRefused) {
  sqlite::Database db(":memory:");
  db.exec("PRAGMA user_version = 99");
  try {
    migrate(db, schema_migrations());
    FAIL() << "a newer schema was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
}

TEST(Schema, ServiceSchemaBuildsFromScratch) {
  sqlite::Database db(":memory:");
  migrate(db, schema_migrations());
  EXPECT_EQ(schema_version(db), static_cast<int>(schema_migrations().size()));
  // The ranking query must walk the index instead of sorting a million rows.
  auto plan = db.prepare(
      "EXPLAIN QUERY PLAN SELECT player, value FROM statistic_values WHERE statistic = 1"
      " ORDER BY value DESC, seq LIMIT 100");
  // Column 3 of EXPLAIN QUERY PLAN holds the readable detail, where SQLite writes "TEMP B-TREE"
  // for a separate sort.
  std::string details;
  while (plan.step()) details += plan.column_text(3) + "\n";
  EXPECT_NE(details.find("statistic_ranking"), std::string::npos) << details;
  EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << details;
}

}  // namespace
}  // namespace service
