/*
 * Gives a test a private database and says beforehand whether its kind of store can be used.
 * store_unavailable comes first: it turns a missing server into a reason to skip, where the
 * constructor would throw. For PostgreSQL the constructor creates a schema and puts it into the
 * URL's search path, so code that opens location() need not know about it. The destructor reads
 * the server URL again to drop that schema, so the environment variable must stay set while a
 * TestStore lives.
 */
#include "service/testing/test_store.h"

#include <stdlib.h>
#include <unistd.h>

#ifdef CREAK_HAVE_POSTGRESQL
#include <pqxx/pqxx>
#endif

#include <atomic>
#include <random>
#include <stdexcept>

namespace service::testing {
namespace {

const char* server_url() {
  const char* url = ::getenv("CREAK_TEST_POSTGRESQL");
  return url && *url ? url : nullptr;
}

bool server_required() {
  const char* required = ::getenv("CREAK_TEST_POSTGRESQL_REQUIRED");
  return required && std::string(required) == "1";
}

// The server URL with a search path that puts every table into `schema`.
std::string with_schema(const std::string& url, const std::string& schema) {
  // The URL may already carry a query: "?host=/tmp/pg" is continued with "&", a bare URL with "?".
  // %3D is an encoded "=", as the option's own sign stands inside a parameter value.
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
         schema;
}

}  // namespace

std::string store_name(StoreKind kind) {
  return kind == StoreKind::Sqlite ? "sqlite" : "postgresql";
}

std::string store_unavailable(StoreKind kind) {
  if (kind == StoreKind::Sqlite) return {};
  const char* url = server_url();
  if (!url) {
    return "PostgreSQL tests skipped: no server named in CREAK_TEST_POSTGRESQL (scripts/test "
           "starts one)";
  }
#ifdef CREAK_HAVE_POSTGRESQL
  // No probe here: the test goes ahead, and the constructor's failing connection makes it fail
  // instead of being skipped.
  if (server_required()) return {};
  try {
    pqxx::connection probe(url);
    return {};
  } catch (const std::exception& e) {
    return std::string(
               "PostgreSQL tests skipped: the server in CREAK_TEST_POSTGRESQL cannot be"
               " reached: ") +
           e.what();
  }
#else
  return "PostgreSQL tests skipped: this build has no PostgreSQL client (libpqxx-dev)";
#endif
}

TestStore::TestStore(StoreKind kind) : kind_(kind) {
  static std::atomic<int> counter{0};
  if (kind == StoreKind::Sqlite) {
    dir_.emplace("creak-store");
    location_ = dir_->file("service.sqlite");
    return;
  }
  const char* url = server_url();
  if (!url) throw std::runtime_error("CREAK_TEST_POSTGRESQL is not set");
#ifdef CREAK_HAVE_POSTGRESQL
  std::random_device random;
  // The process id separates test programs running side by side, the counter separates stores
  // within one program.
  schema_ = "test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(random() % 1000000);
  pqxx::connection admin(url);
  // Each statement takes effect at once, so the schema exists without a commit.
  pqxx::nontransaction work(admin);
  work.exec("CREATE SCHEMA " + work.quote_name(schema_));
  location_ = with_schema(url, schema_);
#endif
}

TestStore::~TestStore() {
#ifdef CREAK_HAVE_POSTGRESQL
  if (!schema_.empty()) {
    // An exception must not leave a destructor.
    try {
      pqxx::connection admin(server_url());
      pqxx::nontransaction work(admin);
      work.exec("DROP SCHEMA " + work.quote_name(schema_) + " CASCADE");
    } catch (const std::exception&) {
      // The throwaway server goes with its data at the end of the run.
    }
  }
#endif
}

}  // namespace service::testing
