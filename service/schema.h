// The service's database schema as an ordered list of migrations. The database's user_version
// counts the migrations already applied; opening runs the rest, each in its own transaction.
#pragma once

#include <span>

#include "service/sqlite.h"

namespace service {

// Every migration the service knows, oldest first.
std::span<const char* const> schema_migrations();

// Applies the steps past the database's version. Throws when the database was written by a newer
// schema than `steps` knows, or when a step fails (that step is rolled back).
void migrate(sqlite::Database& db, std::span<const char* const> steps);

int schema_version(sqlite::Database& db);

}  // namespace service
