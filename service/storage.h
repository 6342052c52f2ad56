// The service's storage behind one interface, so that the same service code runs over SQLite (one
// machine, a WAL file) and over PostgreSQL (several servers sharing one database). A Connection
// prepares statements written with numbered parameters (?1, ?2, ...) and runs transactions; a
// Statement binds values, steps through rows and reads columns. SQL text is always a constant of
// the caller; values only ever travel as bound parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace service::storage {

enum class Dialect { Sqlite, Postgresql };

// A storage failure. `constraint` marks a broken uniqueness or reference rule, `retry` a clash
// with a concurrent transaction that running the whole transaction again resolves.
class Error : public std::runtime_error {
 public:
  enum class Kind { Other, Constraint, Retry };
  Error(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  bool is_constraint() const { return kind_ == Kind::Constraint; }
  bool is_retryable() const { return kind_ != Kind::Other; }

 private:
  Kind kind_;
};

// One prepared statement of one connection.
class Query {
 public:
  virtual ~Query() = default;
  virtual void bind(int index, std::int64_t value) = 0;
  virtual void bind(int index, std::string_view value) = 0;
  virtual void bind_null(int index) = 0;
  // True while a row is ready; false once the statement has run to completion.
  virtual bool step() = 0;
  // Drops the rows read and the bindings.
  virtual void reset() = 0;
  virtual std::int64_t column_int(int index) const = 0;
  virtual std::string column_text(int index) const = 0;
  virtual bool column_is_null(int index) const = 0;
};

class Statement {
 public:
  explicit Statement(std::unique_ptr<Query> query) : query_(std::move(query)) {}

  // Binds parameters 1..n in order after clearing earlier bindings and state.
  template <class... Args>
  Statement& bind_all(const Args&... args) {
    query_->reset();
    int index = 1;
    (bind(index++, args), ...);
    return *this;
  }
  void bind(int index, std::int64_t value) { query_->bind(index, value); }
  void bind(int index, int value) { query_->bind(index, static_cast<std::int64_t>(value)); }
  void bind(int index, std::string_view value) { query_->bind(index, value); }
  void bind(int index, const std::string& value) { query_->bind(index, std::string_view(value)); }
  void bind(int index, const char* value) { query_->bind(index, std::string_view(value)); }
  void bind(int index, std::nullptr_t) { query_->bind_null(index); }

  bool step() { return query_->step(); }
  // Runs a statement that returns no rows, then resets it.
  void run() {
    step();
    reset();
  }
  void reset() { query_->reset(); }
  std::int64_t column_int(int index) const { return query_->column_int(index); }
  std::string column_text(int index) const { return query_->column_text(index); }
  bool column_is_null(int index) const { return query_->column_is_null(index); }

 private:
  std::unique_ptr<Query> query_;
};

// Read sees one consistent state of the database and writes nothing; Write runs as if no other
// transaction ran beside it (SQLite takes the write lock at the start; PostgreSQL takes the locks
// each statement needs, and the service locks what it counts before counting).
enum class TransactionMode { Read, Write };

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  virtual Statement prepare(std::string_view sql) = 0;
  virtual void begin(TransactionMode mode) = 0;
  virtual void commit() = 0;
  // Never throws; a connection whose rollback failed is connected anew on its next use.
  virtual void rollback() noexcept = 0;
  // Brings the schema up to date, one step per transaction; several servers opening one
  // database at once take turns. `after_step(v)` runs inside the transaction of the step that
  // brings the database to version v, for work SQL alone cannot do.
  virtual void migrate(const std::function<void(int)>& after_step) = 0;
};

class Transaction {
 public:
  Transaction(Connection& connection, TransactionMode mode) : connection_(connection) {
    connection_.begin(mode);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (open_) connection_.rollback();
  }
  void commit() {
    open_ = false;
    connection_.commit();
  }

 private:
  Connection& connection_;
  bool open_ = true;
};

// Whether a database location names a PostgreSQL server (postgresql://... or postgres://...).
bool is_postgresql(std::string_view location);

// The location as it may be logged: a password in it is replaced by "****".
std::string redacted(std::string_view location);

// Opens a connection: a PostgreSQL URL, or an SQLite file (or ":memory:"). A read-only SQLite
// connection shares the file with the writer and never takes its lock. Throws Error.
std::unique_ptr<Connection> open(const std::string& location, bool read_only = false);

// Whether this build can reach PostgreSQL.
bool has_postgresql();

}  // namespace service::storage
