// Signed session tickets, login identifiers kept as keyed hashes (and the upgrade of databases
// that still hold them in clear), and the per-address and per-player quotas.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "service/schema.h"
#include "service/service.h"
#include "service/sqlite.h"
#include "service/testing/test_store.h"
#include "tests/support/temp_dir.h"

namespace service {
namespace {

using testing::StoreKind;
using testing::TestStore;

// Cases that run on both stores, each on a database of its own.
class OnEveryStore : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    // A non-empty reason means the store cannot be used here. Skipping in SetUp keeps the test
    // body from running, so no case reaches location() while store_ is still null.
    if (auto reason = testing::store_unavailable(GetParam()); !reason.empty())
      GTEST_SKIP() << reason;
    store_ = std::make_unique<TestStore>(GetParam());
  }
  const std::string& location() const { return store_->location(); }

  // GoogleTest builds a new fixture object for each case, so no rows carry over between cases. The
  // services are locals of the test bodies and are gone before the fixture releases the store.
  std::unique_ptr<TestStore> store_;
};
using SessionTicket = OnEveryStore;
using Quota = OnEveryStore;

using namespace std::chrono_literals;

// The dereference relies on from_hex accepting the text, which holds because it is exactly 64 hex
// digits. An empty optional here would be undefined behaviour before the first test starts.
const ServerKey kKey = *ServerKey::from_hex(std::string(64, '1'));
const ServerKey kOtherKey = *ServerKey::from_hex(std::string(64, '2'));

using creak_test::TempDir;

// A clock the test moves by hand.
struct FakeClock {
  Timestamp at{std::chrono::milliseconds(1'700'000'000'000)};
  std::function<Timestamp()> function() {
    // The lambda holds a pointer to this clock and reads `at` on each call, so moving `at` takes
    // effect at once in a running service. The clock must outlive the service and must not be
    // moved, hence its declaration before the service in the tests.
    return [this] { return at; };
  }
};

// An Error is recorded as a non-fatal failure and a default T is returned, so the test runs on and
// may report follow-up failures. An answer of some other type makes std::get throw, which
// GoogleTest also reports as a failure.
template <class T>
T expect(const Answer& answer) {
  if (const auto* error = std::get_if<Error>(&answer)) {
    ADD_FAILURE() << "error " << error_code_name(error->code) << ": " << error->message;
    return T{};
  }
  return std::get<T>(answer);
}

// The counterpart of expect(). After an unexpected success it returns a default Error, whose code
// is InternalError, so a caller's check for NotLoggedIn or LimitExceeded fails as well.
Error expect_error(const Answer& answer) {
  if (const auto* error = std::get_if<Error>(&answer)) return *error;
  ADD_FAILURE() << "expected an error, got " << to_text(answer);
  return Error{};
}

// An empty key selects the mode in which the database keeps its own hashing key, and a null clock
// leaves the system clock in use. The clock is borrowed, not copied.
Config config(std::string path, ServerKey key = {}, FakeClock* clock = nullptr,
              Limits limits = {}) {
  Config c{std::move(path), {{"creak", {}}}, limits, key};
  if (clock) c.clock = clock->function();
  return c;
}

// With `create` false, success proves that the identifier was already stored. With it true,
// `newly_created` tells the two cases apart. The default empty address keeps a login out of the
// per-address quota.
LoginAnswer login(Service& service, const std::string& id, bool create = true,
                  const std::string& address = "") {
  return expect<LoginAnswer>(
      service.handle({"", LoginWithCustomIdRequest{"creak", id, create}, address}));
}

// Probes a ticket with a request that only reads, so it can be repeated without changing what
// later checks see. Any Error counts as refusal, whatever its code.
bool accepted(Service& service, const std::string& ticket) {
  return !std::holds_alternative<Error>(service.handle({ticket, GetUserDataRequest{}}));
}

std::string file_text(const std::string& path) { return creak_test::read_file(path); }

TEST_P(SessionTicket, ExpiresAfterItsLifetimeAndIsRenewedBeforeThen) {
  FakeClock clock;
  Limits limits;
  limits.ticket_lifetime = 24h;
  limits.ticket_renewal_age = 1h;
  Service service(config(location(), kKey, &clock, limits));
  const std::string first = login(service, "ann").session_ticket;

  clock.at += 59min;
  EXPECT_FALSE(service.renew_ticket(first)) << "too young to renew";
  // The ticket is now 59 + 2 = 61 minutes old, past the renewal age of 60.
  clock.at += 2min;
  const auto renewed = service.renew_ticket(first);
  ASSERT_TRUE(renewed);
  EXPECT_NE(*renewed, first);
  EXPECT_FALSE(service.renew_ticket("forged.ticket"));

  clock.at += 23h;  // the first ticket is 24 h 1 min old, the renewed one 23 h
  const Error expired = expect_error(service.handle({first, GetUserDataRequest{}}));
  EXPECT_EQ(expired.code, ErrorCode::NotLoggedIn);
  EXPECT_EQ(expired.message, "The session ticket has expired; log in again");
  // At this age the ticket has long passed the renewal age, so only the expiry check can be what
  // turns it down.
  EXPECT_FALSE(service.renew_ticket(first)) << "an expired ticket is not renewed";
  EXPECT_TRUE(accepted(service, *renewed));
  // The renewed ticket was signed at 1 h 1 min and the clock now stands at 25 h 1 min, an age of
  // exactly 24 h. The lifetime therefore excludes its end point.
  clock.at += 1h;
  EXPECT_FALSE(accepted(service, *renewed));
}

TEST_P(SessionTicket, InstancesSharingAKeyAcceptEachOthersTickets) {
  const std::string path = location();
  Service a(config(path, kKey));
  Service b(config(path, kKey));
  const auto ann = login(a, "ann");
  // Written through one instance and read back through the other with the same ticket: this needs
  // both the shared key and the shared database, since `b` never saw the login.
  expect<UpdateUserDataAnswer>(
      b.handle({ann.session_ticket, UpdateUserDataRequest{{{"GameData", "{\"Coins\":3}"}}, {}}}));
  const auto data = expect<GetUserDataAnswer>(a.handle({ann.session_ticket, GetUserDataRequest{}}));
  EXPECT_EQ(data.data.at("GameData").value, "{\"Coins\":3}");

  // A ticket outlives the instance that signed it, but not a change of key.
  {
    Service again(config(path, kKey));
    EXPECT_TRUE(accepted(again, ann.session_ticket));
  }
  // Having no server key, this instance signs with a key made for itself, so the tag does not
  // check.
  Service unkeyed(config(":memory:"));
  EXPECT_FALSE(accepted(unkeyed, ann.session_ticket));
}

TEST_P(SessionTicket, ForgedTicketsAreRefused) {
  Service service(config(location(), kKey));
  const std::string ticket = login(service, "ann").session_ticket;
  Service other(config(":memory:", kOtherKey));
  const std::string foreign = login(other, "ann").session_ticket;

  std::string flipped = ticket;
  // The replacement always differs from what was there. The first four base64 characters encode
  // three whole bytes, so a change to the fourth is sure to alter the decoded claims, whereas a
  // text's last character may carry unused bits.
  flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
  // A tag copied onto other claims, and claims with a tag of another key.
  const std::string spliced =
      foreign.substr(0, foreign.find('.')) + ticket.substr(ticket.find('.'));
  for (const std::string& bad : {flipped, spliced, foreign, std::string("x.y"), std::string()}) {
    EXPECT_EQ(expect_error(service.handle({bad, GetUserDataRequest{}})).code,
              ErrorCode::NotLoggedIn)
        << bad;
  }
  // The refusals above must not have ended the genuine session.
  EXPECT_TRUE(accepted(service, ticket));
}

TEST(LoginIdentifier, IsStoredOnlyAsAKeyedHash) {
  TempDir dir;
  const std::string path = dir.file("hashed.sqlite");
  // The lambda confines the service to its own scope, so its connection is closed before the file
  // is examined.
  const std::string player_id = [&] {
    Service service(config(path, kKey));
    const auto answer = login(service, "custom-id-that-must-not-show");
    expect<LoginAnswer>(service.handle(
        {"", LoginWithAndroidDeviceIdRequest{"creak", "android-id-hidden", "Pixel", "14", true}}));
    return answer.player_id;
  }();
  sqlite::Database db(path);
  // In WAL mode committed rows may still sit in the separate log file. The checkpoint moves them
  // into the main file; without it the searches below could pass merely because the rows were
  // elsewhere.
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string text = file_text(path);
  EXPECT_EQ(text.find("custom-id-that-must-not-show"), std::string::npos);
  EXPECT_EQ(text.find("android-id-hidden"), std::string::npos);

  Service service(config(path, kKey));
  // Creation is off, so this login succeeds only if hashing the same identifier under the same key
  // gives the stored value again.
  EXPECT_EQ(login(service, "custom-id-that-must-not-show", false).player_id, player_id);
}

TEST(LoginIdentifier, ADatabaseRefusesAnotherKey) {
  TempDir dir;
  const std::string keyed = dir.file("keyed.sqlite");
  const std::string unkeyed = dir.file("unkeyed.sqlite");
  {
    Service service(config(keyed, kKey));
    login(service, "ann");
  }
  {
    Service service(config(unkeyed));
    login(service, "bob");
  }
  // The three mismatches are a different key, no key for a keyed database, and a key for an
  // unkeyed one.
  for (const auto& [path, key] :
       {std::pair{keyed, kOtherKey}, std::pair{keyed, ServerKey()}, std::pair{unkeyed, kKey}}) {
    EXPECT_THROW(Service(config(path, key)), std::runtime_error) << path;
  }
  // Without a key the database keeps its own, so logins survive a restart.
  Service service(config(unkeyed));
  EXPECT_FALSE(login(service, "bob").newly_created);
}

// A database as the first schema wrote it: identifiers in clear.
void write_first_schema_database(const std::string& path) {
  sqlite::Database db(path);
  // Passing only the first step makes migrate stop at version 1, so a service opening the file
  // later still has the hashing step to run.
  migrate(db, schema_migrations().first(1));
  db.exec(
      "INSERT INTO players (id, player_id, title_id, origination, display_name, created_at,"
      " last_login_at) VALUES (1, '00AA11BB22CC33DD', 'creak', 'CustomId', 'Ann', 1, 1),"
      " (2, '44EE55FF66007788', 'creak', 'AndroidDevice', NULL, 1, 1);"
      "INSERT INTO identities (title_id, provider, external_id, player, device_model, os) VALUES"
      " ('creak', 'CustomId', 'desk-ann', 1, '', ''),"
      " ('creak', 'AndroidDevice', 'droid-bob', 2, 'Pixel', 'Android 14');"
      "INSERT INTO user_data (player, key, value, permission, updated_at) VALUES"
      " (1, 'GameData', '{\"LevelCompleted\":5}', 'Private', 1);");
}

TEST(LoginIdentifier, UpgradeHashesTheIdentifiersOfAnOlderDatabase) {
  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "with a server key" : "with the database's own key");
    TempDir dir;
    const std::string path = dir.file("old.sqlite");
    write_first_schema_database(path);
    const ServerKey key = keyed ? kKey : ServerKey();
    {
      Service service(config(path, key));
      // Creation is off, so the login must find the rewritten row: the hash made by the upgrade
      // has to equal the one computed at login.
      const auto ann = login(service, "desk-ann", false);
      EXPECT_EQ(ann.player_id, "00AA11BB22CC33DD");
      const auto data =
          expect<GetUserDataAnswer>(service.handle({ann.session_ticket, GetUserDataRequest{}}));
      EXPECT_EQ(data.data.at("GameData").value, "{\"LevelCompleted\":5}");
      // The model and OS differ from the stored ones, which shows that they play no part in
      // finding the account.
      const auto bob = expect<LoginAnswer>(service.handle(
          {"", LoginWithAndroidDeviceIdRequest{"creak", "droid-bob", "Pixel 9", "15", false}}));
      EXPECT_EQ(bob.player_id, "44EE55FF66007788");
    }
    sqlite::Database db(path);
    EXPECT_EQ(schema_version(db), static_cast<int>(schema_migrations().size()));
    // Counts rows still in clear or not of hash length, so zero means that each remaining row was
    // rewritten.
    EXPECT_EQ(db.query_int("SELECT count(*) FROM identities WHERE external_id IN"
                           " ('desk-ann', 'droid-bob') OR length(external_id) <> 64"),
              0);
    // An emptied table would also pass the check above; this one shows that no identity was
    // dropped.
    EXPECT_EQ(db.query_int("SELECT count(*) FROM identities"), 2);
  }
}

TEST_P(Quota, AccountsCreatedPerAddressPerHour) {
  FakeClock clock;
  Limits limits;
  limits.max_accounts_per_address_per_hour = 2;
  Service service(config(location(), kKey, &clock, limits));
  login(service, "a1", true, "192.0.2.1");
  login(service, "a2", true, "192.0.2.1");
  const Error refused = expect_error(
      service.handle({"", LoginWithCustomIdRequest{"creak", "a3", true}, "192.0.2.1"}));
  EXPECT_EQ(refused.code, ErrorCode::LimitExceeded);
  EXPECT_EQ(refused.message,
            "Too many accounts were created from this address in the last hour; at most 2 are"
            " allowed");
  // Logins into existing accounts, other addresses and in-process calls are not held back.
  EXPECT_FALSE(login(service, "a1", true, "192.0.2.1").newly_created);
  EXPECT_TRUE(login(service, "b1", true, "192.0.2.2").newly_created);
  EXPECT_TRUE(login(service, "c1").newly_created);
  EXPECT_TRUE(login(service, "c2").newly_created);

  // The first two creations are now exactly one hour old and no longer count. That "a3" is new
  // also shows that the refused attempt left no account behind.
  clock.at += 1h;
  EXPECT_TRUE(login(service, "a3", true, "192.0.2.1").newly_created);
}

TEST_P(Quota, UserDataKeysAndBytesPerPlayer) {
  Limits limits;
  limits.max_user_data_keys_per_player = 3;
  limits.max_user_data_bytes_per_player = 100;
  Service service(config(location(), {}, nullptr, limits));
  const std::string ticket = login(service, "ann").session_ticket;
  // Returns the raw answer so that each call can state whether it expects success or an error.
  const auto update = [&](std::map<std::string, std::string> data,
                          std::vector<std::string> remove = {}) {
    return service.handle({ticket, UpdateUserDataRequest{std::move(data), std::move(remove)}});
  };
  expect<UpdateUserDataAnswer>(update({{"a", "1"}, {"b", "2"}, {"c", "3"}}));

  Error error = expect_error(update({{"d", "4"}}));
  EXPECT_EQ(error.code, ErrorCode::LimitExceeded);
  EXPECT_EQ(error.message, "A player may keep at most 3 user data keys; this update would make 4");
  // Replacing and removing within the quota is fine, and so is a new key in place of one removed.
  expect<UpdateUserDataAnswer>(update({{"a", "11"}}));
  // The quota applies to the result of the whole update: 3 keys - 1 removed + 1 added = 3,
  // although adding "d" alone was refused.
  expect<UpdateUserDataAnswer>(update({{"d", "4"}}, {"c"}));

  // "a"+"11", "b"+"2", "d"+"4" make 7 bytes; a "b" of 95 makes 3 + 96 + 2 = 101.
  error = expect_error(update({{"b", std::string(95, 'x')}}));
  EXPECT_EQ(error.message,
            "A player may keep at most 100 bytes of user data; this update would make 101");
  // 3 + 95 + 2 = 100 bytes, so the limit itself is still allowed.
  expect<UpdateUserDataAnswer>(update({{"b", std::string(94, 'x')}}));  // exactly 100
  // Text counts in bytes: two characters of two bytes each make 1 + 4 + 95 + 2 = 102.
  EXPECT_EQ(expect_error(update({{"a", "\xC3\xA9\xC3\xA9"}})).code, ErrorCode::LimitExceeded);

  // Nothing of a refused update is kept.
  const auto data = expect<GetUserDataAnswer>(service.handle({ticket, GetUserDataRequest{}}));
  EXPECT_EQ(data.data.size(), 3u);
  // The refused two-character text would have replaced this value, and the keys left are "a", "b"
  // and "d".
  EXPECT_EQ(data.data.at("a").value, "11");
}

// The TEST_P cases run only through an instantiation, here once per store. The last argument
// supplies the suffix of each test's name, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Stores, SessionTicket,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgresql),
                         [](const auto& info) { return testing::store_name(info.param); });
INSTANTIATE_TEST_SUITE_P(Stores, Quota, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgresql),
                         [](const auto& info) { return testing::store_name(info.param); });

}  // namespace
}  // namespace service
