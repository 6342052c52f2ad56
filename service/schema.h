// The service's database schema as an ordered list of migrations. The database's user_version
// counts the migrations already applied; opening runs the rest, each in its own transaction.
#pragma once

#include <functional>
#include <span>

#include "service/sqlite.h"

namespace service {

// Every migration the service knows, oldest first.
std::span<const char* const> schema_migrations();

// The version whose step turns stored login identifiers into keyed hashes: its SQL leaves the
// rows as they were, and the caller's `after_step` rewrites them in the same transaction.
inline constexpr int kHashedIdentifiersVersion = 2;

// Applies the steps past the database's version. `after_step(v)` runs inside the transaction of
// the step that brings the database to version v, for work that SQL alone cannot do. Throws when
// the database was written by a newer schema than `steps` knows, or when a step fails (that step
// is rolled back).
void migrate(sqlite::Database& db, std::span<const char* const> steps,
             const std::function<void(int)>& after_step = {});

int schema_version(sqlite::Database& db);

}  // namespace service
