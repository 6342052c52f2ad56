// The SQLite side of the storage interface, over the thin RAII layer in sqlite.h, and what both
// sides share.
#include "service/storage.h"

#include <utility>
#include <vector>

#include "service/schema.h"
#include "service/sqlite.h"

namespace service::storage {

// Defined in storage_postgresql.cpp, or below when this build has no PostgreSQL client.
std::unique_ptr<Connection> open_postgresql(const std::string& url);

namespace {

[[noreturn]] void rethrow(const sqlite::Error& e) {
  throw Error(e.is_constraint() ? Error::Kind::Constraint : Error::Kind::Other, e.what());
}

class SqliteQuery final : public Query {
 public:
  SqliteQuery(sqlite::Database& db, std::string_view sql) try : statement_(db.prepare(sql)) {
  } catch (const sqlite::Error& e) {
    rethrow(e);
  }

  void bind(int index, std::int64_t value) override {
    try {
      statement_.bind(index, value);
    } catch (const sqlite::Error& e) {
      rethrow(e);
    }
  }
  void bind(int index, std::string_view value) override {
    try {
      statement_.bind(index, value);
    } catch (const sqlite::Error& e) {
      rethrow(e);
    }
  }
  void bind_null(int index) override {
    try {
      statement_.bind(index, nullptr);
    } catch (const sqlite::Error& e) {
      rethrow(e);
    }
  }
  bool step() override {
    try {
      return statement_.step();
    } catch (const sqlite::Error& e) {
      rethrow(e);
    }
  }
  void reset() override { statement_.reset(); }
  std::int64_t column_int(int index) const override { return statement_.column_int(index); }
  std::string column_text(int index) const override { return statement_.column_text(index); }
  bool column_is_null(int index) const override { return statement_.column_is_null(index); }

 private:
  sqlite::Statement statement_;
};

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(const std::string& path, bool read_only) try : db_(path, !read_only) {
    if (read_only) {
      // A reader beside the writer: it never writes, and in WAL mode never waits for the writer.
      db_.exec("PRAGMA query_only = 1");
    } else {
      // WAL with synchronous=NORMAL: a commit reaches the operating system before it is
      // acknowledged, so a killed process loses nothing; a power cut can lose the last commits
      // but never leaves the file inconsistent.
      const std::string mode = db_.query_text("PRAGMA journal_mode = WAL");
      if (mode != "wal" && mode != "memory") {
        throw Error(Error::Kind::Other,
                    "the database cannot use write-ahead logging (mode " + mode + ")");
      }
      db_.exec("PRAGMA synchronous = NORMAL");
    }
    db_.exec("PRAGMA foreign_keys = ON");
    db_.exec("PRAGMA busy_timeout = 5000");
  } catch (const sqlite::Error& e) {
    rethrow(e);
  }

  Dialect dialect() const override { return Dialect::Sqlite; }

  Statement prepare(std::string_view sql) override {
    return Statement(std::make_unique<SqliteQuery>(db_, sql));
  }

  void begin(TransactionMode mode) override {
    // IMMEDIATE takes the write lock at the start, so a writer never fails half-way on a busy
    // upgrade; a read transaction keeps its snapshot from its first read on.
    try {
      db_.exec(mode == TransactionMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    } catch (const sqlite::Error& e) {
      rethrow(e);
    }
  }

  void commit() override {
    try {
      db_.exec("COMMIT");
    } catch (const sqlite::Error& e) {
      rollback();
      rethrow(e);
    }
  }

  void rollback() noexcept override {
    try {
      db_.exec("ROLLBACK");
    } catch (const sqlite::Error&) {
      // No transaction was open (SQLite ends one by itself on some errors).
    }
  }

  void migrate(const std::function<void(int)>& after_step) override {
    try {
      service::migrate(db_, schema_migrations(), after_step);
    } catch (const sqlite::Error& e) {
      rethrow(e);
    }
  }

 private:
  sqlite::Database db_;
};

}  // namespace

bool is_postgresql(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

namespace {

// Where passwords stand in a PostgreSQL URL: the userinfo's (scheme://user:password@host) and
// the values of password= parameters, as [begin, end) offsets.
std::vector<std::pair<std::size_t, std::size_t>> password_spans(std::string_view url) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  if (!is_postgresql(url)) return spans;
  const std::size_t start = url.find("://") + 3;
  const std::size_t path = url.find_first_of("/?", start);
  const std::size_t at = url.rfind('@', path == std::string_view::npos ? url.size() : path);
  if (at != std::string_view::npos && at >= start) {
    const std::size_t colon = url.find(':', start);
    if (colon != std::string_view::npos && colon < at) spans.emplace_back(colon + 1, at);
  }
  for (std::size_t pos = url.find("password="); pos != std::string_view::npos;
       pos = url.find("password=", pos + 1)) {
    if (pos == 0 || (url[pos - 1] != '?' && url[pos - 1] != '&')) continue;
    const std::size_t end = url.find('&', pos + 9);
    spans.emplace_back(pos + 9, end == std::string_view::npos ? url.size() : end);
  }
  return spans;
}

// The message with every password of the location in it replaced by "****".
std::string scrubbed(std::string message, std::string_view location) {
  for (const auto& [begin, end] : password_spans(location)) {
    const std::string secret(location.substr(begin, end - begin));
    for (std::size_t at; !secret.empty() && (at = message.find(secret)) != std::string::npos;)
      message.replace(at, secret.size(), "****");
  }
  return message;
}

}  // namespace

std::string redacted(std::string_view location) {
  std::string text(location);
  auto spans = password_spans(location);
  // From the back, so the offsets before stay good.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it)
    text.replace(it->first, it->second - it->first, "****");
  return text;
}

std::unique_ptr<Connection> open(const std::string& location, bool read_only) {
  if (is_postgresql(location)) {
    try {
      return open_postgresql(location);
    } catch (const Error& e) {
      throw Error(Error::Kind::Other,
                  "cannot open " + redacted(location) + ": " + scrubbed(e.what(), location));
    }
  }
  return std::make_unique<SqliteConnection>(location, read_only);
}

#ifndef CREAK_HAVE_POSTGRESQL
bool has_postgresql() { return false; }
std::unique_ptr<Connection> open_postgresql(const std::string&) {
  throw Error(Error::Kind::Other, "this build of the service has no PostgreSQL client");
}
#endif

}  // namespace service::storage
