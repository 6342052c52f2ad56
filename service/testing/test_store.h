// A database of its own for one test, in either store: a fresh SQLite file in a temporary folder,
// or a fresh schema on the PostgreSQL server named by CREAK_TEST_POSTGRESQL (a libpq URL such as
// postgresql:///postgres?host=/tmp/pg&user=creak). Without that variable the PostgreSQL cases
// are skipped; with CREAK_TEST_POSTGRESQL_REQUIRED=1 as well (the test script sets it when it
// has started a server) an unreachable server fails them instead.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace service::testing {

enum class StoreKind { Sqlite, Postgresql };

std::string store_name(StoreKind kind);
inline std::ostream& operator<<(std::ostream& out, StoreKind kind) {
  return out << store_name(kind);
}

// Why tests on this store cannot run here; empty when they can.
std::string store_unavailable(StoreKind kind);

class TestStore {
 public:
  explicit TestStore(StoreKind kind);
  ~TestStore();
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  StoreKind kind() const { return kind_; }
  // What Config::database_path takes.
  const std::string& location() const { return location_; }

 private:
  StoreKind kind_;
  std::optional<creak_test::TempDir> dir_;  // SQLite
  std::string schema_;                      // PostgreSQL
  std::string location_;
};

}  // namespace service::testing
