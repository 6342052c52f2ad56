// Each call is checked first, without touching the database, then run as one transaction over
// statements prepared when the service opens. Sessions are signed tickets: nothing about them is
// kept in memory or on disk, so any instance holding the server key can check one. A ticket
// names the player's login count at its login; once the player has logged in
// max_sessions_per_player times since, it lapses. Login identifiers are stored only as keyed
// hashes.
#include "service/service.h"

#include <map>
#include <mutex>
#include <random>
#include <variant>

#include "service/schema.h"
#include "service/sqlite.h"
#include "service/text_rules.h"

namespace service {
namespace {

using sqlite::Statement;
using sqlite::Transaction;
using sqlite::TransactionMode;

// The default clock, cut to whole milliseconds, the unit in which tables and tickets hold time.
Timestamp system_now() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

std::int64_t millis(Timestamp t) { return t.time_since_epoch().count(); }

Error fail(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

// Gives two digits per byte asked for. Each 32-bit word from the device yields up to eight digits,
// lowest four bits first, so 8 bytes take two words and make 16 digits.
std::string random_hex(std::random_device& random, std::size_t bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes * 2);
  while (text.size() < bytes * 2) {
    auto word = random();
    for (int nibble = 0; nibble < 8 && text.size() < bytes * 2; ++nibble, word >>= 4) {
      text += kDigits[word & 0xF];
    }
  }
  return text;
}

// Who is calling, taken from an accepted ticket or a finished login. `player` is the rowid that
// the tables refer to, `player_id` the public id shown to clients.
struct Session {
  std::int64_t player;
  std::string player_id;
  std::string title_id;
  // The player's login_count just after the login this session stems from. It stays 0 until
  // login() has run touch_player.
  std::int64_t login = 0;
};

// What the three login requests have in common.
struct Identity {
  LoginProvider provider;
  std::string_view what;  // how messages name the identifier
  // These refer into the request, so an Identity must not outlive it; dispatch uses one only for
  // the length of the login call.
  const std::string& title_id;
  const std::string& external_id;
  bool create_account;
  // login() tests this pointer alone before it reads both texts, so an overload that sets it must
  // set `os` as well.
  const std::string* device_model = nullptr;  // Android logins only
  const std::string* os = nullptr;
};

// dispatch treats a request as a login when an identity_of overload accepts it, so adding an
// overload also means that no ticket is asked for that request.
Identity identity_of(const LoginWithCustomIdRequest& r) {
  return {LoginProvider::CustomId, "Custom id", r.title_id, r.custom_id, r.create_account};
}
Identity identity_of(const LoginWithAndroidDeviceIdRequest& r) {
  return {LoginProvider::AndroidDevice,
          "Android device id",
          r.title_id,
          r.android_device_id,
          r.create_account,
          &r.android_device,
          &r.os};
}
Identity identity_of(const LoginWithGameCenterRequest& r) {
  return {LoginProvider::GameCenter, "Game Center player id", r.title_id, r.player_id,
          r.create_account};
}

// Preparing needs the tables to exist, so configure must have run first. The ?N numbers are the
// positions of bind_all's arguments. Code that reads a row copies its columns and then resets the
// statement, because SQLite keeps a read open until the statement is finished or reset.
struct Statements {
  explicit Statements(sqlite::Database& db)
      : find_identity(db.prepare(
            "SELECT i.player, p.player_id FROM identities AS i JOIN players AS p ON p.id = i.player"
            " WHERE i.title_id = ?1 AND i.provider = ?2 AND i.external_id = ?3")),
        insert_player(db.prepare(
            "INSERT INTO players (player_id, title_id, origination, created_at, last_login_at)"
            " VALUES (?1, ?2, ?3, ?4, ?4) RETURNING id")),
        insert_identity(db.prepare(
            "INSERT INTO identities (title_id, provider, external_id, player, device_model, os)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")),
        update_device(db.prepare("UPDATE identities SET device_model = ?4, os = ?5"
                                 " WHERE title_id = ?1 AND provider = ?2 AND external_id = ?3")),
        touch_player(db.prepare("UPDATE players SET last_login_at = ?2,"
                                " login_count = login_count + 1 WHERE id = ?1"
                                " RETURNING login_count")),
        login_count(db.prepare("SELECT login_count FROM players WHERE id = ?1 AND player_id = ?2")),
        count_creations(db.prepare(
            "SELECT count(*) FROM account_creations WHERE address = ?1 AND created_at > ?2")),
        note_creation(
            db.prepare("INSERT INTO account_creations (address, created_at) VALUES (?1, ?2)")),
        forget_creations(db.prepare("DELETE FROM account_creations WHERE created_at <= ?1")),
        user_data_use(
            db.prepare("SELECT count(*), coalesce(sum(length(CAST(key AS BLOB)) +"
                       " length(CAST(value AS BLOB))), 0) FROM user_data WHERE player = ?1")),
        set_display_name(db.prepare("UPDATE players SET display_name = ?2 WHERE id = ?1")),
        find_player(db.prepare("SELECT id FROM players WHERE player_id = ?1 AND title_id = ?2")),
        all_user_data(db.prepare("SELECT key, value, permission, updated_at FROM user_data"
                                 " WHERE player = ?1 AND (?2 OR permission = 'Public')")),
        one_user_data(
            db.prepare("SELECT key, value, permission, updated_at FROM user_data"
                       " WHERE player = ?1 AND (?2 OR permission = 'Public') AND key = ?3")),
        upsert_user_data(
            db.prepare("INSERT INTO user_data (player, key, value, permission, updated_at)"
                       " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (player, key) DO UPDATE SET"
                       " value = excluded.value, permission = excluded.permission,"
                       " updated_at = excluded.updated_at")),
        delete_user_data(db.prepare("DELETE FROM user_data WHERE player = ?1 AND key = ?2")),
        next_statistic_seq(db.prepare(
            "INSERT INTO statistics (title_id, name) VALUES (?1, ?2) ON CONFLICT (title_id, name)"
            " DO UPDATE SET next_seq = next_seq + 1 RETURNING id, next_seq")),
        upsert_statistic_value(db.prepare(
            "INSERT INTO statistic_values (statistic, player, value, seq) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (statistic, player) DO UPDATE SET value = excluded.value,"
            " seq = excluded.seq WHERE value <> excluded.value")),
        raise_statistic_value(db.prepare(
            "INSERT INTO statistic_values (statistic, player, value, seq) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (statistic, player) DO UPDATE SET value = excluded.value,"
            " seq = excluded.seq WHERE value < excluded.value")),
        find_statistic(db.prepare("SELECT id FROM statistics WHERE title_id = ?1 AND name = ?2")),
        leaderboard(db.prepare(
            "SELECT p.player_id, p.display_name, p.origination, v.value"
            " FROM statistic_values AS v JOIN players AS p ON p.id = v.player"
            " WHERE v.statistic = ?1 ORDER BY v.value DESC, v.seq LIMIT ?2 OFFSET ?3")) {}

  Statement find_identity;
  Statement insert_player;
  Statement insert_identity;
  Statement update_device;
  Statement touch_player;  // counts the login and answers the new count
  // Asks for rowid and public id together, so a ticket whose two ids do not belong to one row
  // finds nothing.
  Statement login_count;
  Statement count_creations;
  Statement note_creation;
  Statement forget_creations;
  // Counts keys and the bytes of keys plus values. The casts to BLOB make length() count bytes
  // instead of characters, and coalesce turns the NULL sum of a player without rows into 0.
  Statement user_data_use;
  Statement set_display_name;
  // Bound to a title, so the id of a player of another title is not found.
  Statement find_player;
  // ?2 is the owner flag: 1 lets every row through, 0 only those marked Public.
  Statement all_user_data;
  Statement one_user_data;
  Statement upsert_user_data;
  Statement delete_user_data;
  // The insert leaves next_seq at its default 1, and each later use adds one, so the calls answer
  // 1, 2, 3 and so on.
  Statement next_statistic_seq;      // creates the statistic on first use
  // A repeated equal value changes nothing, so the player keeps the older seq and with it the
  // place among equals.
  Statement upsert_statistic_value;  // the last value reported
  Statement raise_statistic_value;   // the largest value reported
  Statement find_statistic;
  // The ORDER BY follows the columns of the statistic_ranking index, so changing one without the
  // other brings a sort back.
  Statement leaderboard;
};

// Every stored identifier, rewritten as its keyed hash.
void hash_identifiers(sqlite::Database& db, const ServerKey& key) {
  struct Row {
    std::string title_id, provider, external_id;
  };
  // All rows are read before any is changed: external_id is part of the primary key, so an update
  // during the scan could move a row ahead of the cursor and have it hashed twice.
  std::vector<Row> rows;
  auto all = db.prepare("SELECT title_id, provider, external_id FROM identities");
  while (all.step()) rows.push_back({all.column_text(0), all.column_text(1), all.column_text(2)});
  all.reset();
  auto update = db.prepare(
      "UPDATE identities SET external_id = ?4"
      " WHERE title_id = ?1 AND provider = ?2 AND external_id = ?3");
  // The hash takes the same title, provider name and identifier that login() feeds it, or old
  // accounts would no longer be found. A second run would hash the hashes; configure calls this
  // only within the step that introduces them.
  for (const Row& r : rows) {
    update
        .bind_all(r.title_id, r.provider, r.external_id,
                  identifier_hash(key, r.title_id, r.provider, r.external_id))
        .run();
  }
}

// No value means that there is no such row, which identifier_key uses to tell a fresh database
// from a settled one.
std::optional<std::string> stored_key(sqlite::Database& db, std::string_view name) {
  auto find = db.prepare("SELECT value FROM service_keys WHERE name = ?1");
  find.bind_all(name);
  std::optional<std::string> value;
  if (find.step()) value = find.column_text(0);
  find.reset();
  return value;
}

// A plain INSERT, so a name already present breaks the primary key and fails instead of
// overwriting a key on which stored hashes depend.
void store_key(sqlite::Database& db, std::string_view name, const std::string& value) {
  db.prepare("INSERT INTO service_keys (name, value) VALUES (?1, ?2)").bind_all(name, value).run();
}

// The key that hashes login identifiers: derived from the configured server key, or, without
// one, made once and kept in the database. The database remembers a check value of the key, so
// opening it with another one fails instead of silently losing every login.
ServerKey identifier_key(sqlite::Database& db, const ServerKey& configured) {
  // The two rows tell how the database was settled: neither means not yet, the check alone means a
  // configured key, and both mean a key made here. Callers hold the write lock, so two processes
  // cannot both find neither row and store different keys.
  const auto check = stored_key(db, "identifier_key_check");
  const auto kept = stored_key(db, "identifier_key");
  if (!configured.empty()) {
    // Tickets are signed with a key derived under 1 and "tickets_", so the two uses do not share a
    // key. Changing either argument here gives another key, and databases settled earlier would be
    // refused by the check below.
    ServerKey key = configured.derive(2, "loginids");
    // Tested before the check value, because a key made here stores a check too, and the mismatch
    // message would then blame a different server key.
    if (kept) {
      throw std::runtime_error(
          "the database's login identifiers are hashed with a key kept in the database, not"
          " with a server key; open it without one");
    }
    // The first opening with a server key records only the check value; the key itself is not
    // written to the database.
    if (!check) {
      store_key(db, "identifier_key_check", key_check(key));
    } else if (*check != key_check(key)) {
      throw std::runtime_error(
          "the database's login identifiers are hashed with a different server key");
    }
    return key;
  }
  if (kept) {
    auto key = ServerKey::from_hex(*kept);
    if (!key) throw std::runtime_error("the database's identifier key is damaged");
    return *key;
  }
  // A new random key would match none of the stored hashes, so opening stops here instead of going
  // on to make one.
  if (check) {
    throw std::runtime_error(
        "the database's login identifiers are hashed with a server key; configure it");
  }
  ServerKey key = ServerKey::random();
  std::string text(ServerKey::kBytes * 2, '0');
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < ServerKey::kBytes; ++i) {
    // High half first, so the byte 0x3F becomes "3f", the text that from_hex reads at the next
    // opening.
    text[2 * i] = kDigits[key.bytes()[i] >> 4];
    text[2 * i + 1] = kDigits[key.bytes()[i] & 0xF];
  }
  // Both rows are written in the caller's transaction, so neither is ever stored without the
  // other.
  store_key(db, "identifier_key", text);
  store_key(db, "identifier_key_check", key_check(key));
  return key;
}

// Brings the schema up to date and settles the identifier key; `key` is set on return.
sqlite::Database& configure(sqlite::Database& db, const ServerKey& configured,
                            std::optional<ServerKey>& key) {
  // WAL with synchronous=NORMAL: a commit reaches the operating system before it is
  // acknowledged, so a killed process loses nothing; a power cut can lose the last commits but
  // never leaves the file inconsistent.
  const std::string mode = db.query_text("PRAGMA journal_mode = WAL");
  // SQLite answers with the mode now in force instead of failing, so the answer has to be
  // compared. An in-memory database reports "memory" and is let through.
  if (mode != "wal" && mode != "memory") {
    throw std::runtime_error("the database cannot use write-ahead logging (mode " + mode + ")");
  }
  db.exec("PRAGMA synchronous = NORMAL");
  // SQLite applies this setting per connection and ignores it inside a transaction, so it is set
  // at each opening and before migrate; the REFERENCES clauses depend on it.
  db.exec("PRAGMA foreign_keys = ON");
  // Milliseconds to wait for a lock held by another connection before a statement fails as busy.
  db.exec("PRAGMA busy_timeout = 5000");
  // The callback runs inside the step's transaction, so the new version, the key and the rewritten
  // identifiers are committed together or not at all.
  migrate(db, schema_migrations(), [&](int version) {
    if (version != kHashedIdentifiersVersion) return;
    key = identifier_key(db, configured);
    hash_identifiers(db, *key);
  });
  // No callback set the key, because the schema was already past the hashing step. The key is
  // loaded, or compared with the configured one, under the write lock that identifier_key expects.
  if (!key) {
    Transaction transaction(db, TransactionMode::Immediate);
    key = identifier_key(db, configured);
    transaction.commit();
  }
  return db;
}

}  // namespace

// An unset key matches nothing, not even an empty candidate. Past the length check each byte is
// looked at whatever the earlier ones gave, so the time taken does not tell how many leading
// characters were right.
bool SecretKey::matches(std::string_view candidate) const {
  if (value_.empty() || candidate.size() != value_.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < value_.size(); ++i) {
    // Differences are gathered with OR, so an equal byte later on cannot clear an earlier
    // mismatch.
    difference |= static_cast<unsigned char>(value_[i] ^ candidate[i]);
  }
  return difference == 0;
}

// The state behind Service. handle and renew_ticket hold the mutex for their whole run because
// they share the connection, the prepared statements and the random device. The titles and the
// signer are set up in the constructor, and Service's const methods read them without the lock.
struct Service::Impl {
  // Members are initialised in the order of their declaration: db and id_key must exist before
  // `statements`, whose initialiser runs configure, which migrates the database and fills id_key.
  // Without a server key the signer gets a random one, so tickets do not outlive the process.
  explicit Impl(Config config)
      : limits(config.limits),
        clock(config.clock ? std::move(config.clock) : system_now),
        signer(config.server_key.empty() ? ServerKey::random()
                                         : config.server_key.derive(1, "tickets_")),
        db(config.database_path),
        statements(configure(db, config.server_key, id_key)) {
    for (auto& title : config.titles) {
      if (title.id.empty()) throw std::invalid_argument("a title id must not be empty");
      // emplace would quietly keep the first entry of a repeated id and drop the second with its
      // key, so a repeat is refused.
      if (titles.contains(title.id)) throw std::invalid_argument("a title id is configured twice");
      // The id is copied here and moved away on the next line, so these two lines must keep their
      // order.
      aggregations.emplace(title.id, std::move(title.statistics));
      titles.emplace(std::move(title.id), std::move(title.secret_key));
    }
  }

  // An unknown title or an unlisted statistic falls back to Last, so the configuration need name
  // only the statistics that behave otherwise.
  Aggregation aggregation(std::string_view title_id, std::string_view statistic) const {
    const auto title = aggregations.find(title_id);
    if (title == aggregations.end()) return Aggregation::Last;
    const auto it = title->second.find(statistic);
    return it == title->second.end() ? Aggregation::Last : it->second;
  }

  std::int64_t now_ms() const { return millis(clock()); }

  // The session a ticket vouches for, or why there is none.
  std::variant<Session, Error> session_of(std::string_view ticket) {
    const auto claims = signer.verify(ticket);
    // A ticket can pass the signer and still name a title that is not in the present
    // configuration, so the title is looked up as well.
    if (!claims || !titles.contains(claims->title_id)) {
      return fail(ErrorCode::NotLoggedIn,
                  "The session ticket is missing or no longer valid; log in first");
    }
    // An expiry of 0 means that the ticket has none. A ticket is already expired in the very
    // millisecond it names.
    if (claims->expires_ms != 0 && claims->expires_ms <= now_ms()) {
      return fail(ErrorCode::NotLoggedIn, "The session ticket has expired; log in again");
    }
    auto& find = statements.login_count.bind_all(claims->player, claims->player_id);
    const bool found = find.step();
    const std::int64_t logins = found ? find.column_int(0) : 0;
    find.reset();
    // With a maximum of 3, a ticket from login 5 holds while the count is 5, 6 or 7 and lapses at
    // 8, as 8 - 5 reaches the limit.
    if (!found ||
        logins - claims->login >= static_cast<std::int64_t>(limits.max_sessions_per_player)) {
      return fail(ErrorCode::NotLoggedIn,
                  "The session ticket is missing or no longer valid; log in first");
    }
    return Session{claims->player, claims->player_id, claims->title_id, claims->login};
  }

  // Signs the session's own login number, so a renewed ticket lapses through later logins at the
  // same point as the one it replaces.
  std::string ticket_for(const Session& session) const {
    const std::int64_t at = now_ms();
    const auto lifetime =
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.ticket_lifetime).count();
    // A lifetime of zero or less is written as expiry 0, which session_of reads as no expiry. With
    // one hour, a ticket signed at 1000 ms expires at 3601000 ms.
    return signer.sign({session.player, session.login, at, lifetime > 0 ? at + lifetime : 0,
                        session.title_id, session.player_id});
  }

  // Gives a new ticket only for one that has reached the renewal age and still passes session_of,
  // so an expired or lapsed ticket cannot be revived. No value means that the caller goes on with
  // the ticket it has.
  std::optional<std::string> renew(std::string_view ticket) {
    const auto claims = signer.verify(ticket);
    if (!claims) return std::nullopt;
    const auto age =
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.ticket_renewal_age).count();
    // The age comes from the claims alone, so a young ticket is turned away before session_of
    // queries the database.
    if (now_ms() - claims->issued_ms < age) return std::nullopt;
    auto session = session_of(ticket);
    if (const auto* s = std::get_if<Session>(&session)) return ticket_for(*s);
    return std::nullopt;
  }

  // The branch is chosen at compile time for each request type. Whatever is not a login must pass
  // session_of before its run overload is called, and a Request alternative with neither an
  // identity_of nor a run overload does not compile.
  Answer dispatch(const Call& call) {
    return std::visit(
        [&](const auto& request) -> Answer {
          if constexpr (requires { identity_of(request); }) {
            return login(identity_of(request), call.address);
          } else {
            auto session = session_of(call.session_ticket);
            if (auto* error = std::get_if<Error>(&session)) return *error;
            return run(request, std::get<Session>(session));
          }
        },
        call.request);
  }

  // Whether `address` may create one more account this hour.
  bool may_create_account(const std::string& address, std::int64_t at) {
    // An empty address means that the caller gave none. No quota applies then, since all such
    // callers would otherwise share one count.
    if (address.empty()) return true;
    constexpr std::int64_t kHour = 3600 * 1000;
    // Clears rows of all addresses, which keeps the table down to about an hour of entries. A row
    // exactly one hour old is deleted here and would not be counted below either, so both
    // statements draw the same line.
    statements.forget_creations.bind_all(at - kHour).run();
    auto& count = statements.count_creations.bind_all(address, at - kHour);
    // count(*) yields one row even when nothing matches, so the result of step needs no test.
    count.step();
    const std::int64_t created = count.column_int(0);
    count.reset();
    // The account about to be made is not counted yet: with a limit of 10, nine earlier ones let
    // the tenth through and ten refuse the next.
    return created < static_cast<std::int64_t>(limits.max_accounts_per_address_per_hour);
  }

  // Looking up and creating share one immediate transaction, so two processes cannot both miss the
  // same new identifier and create two players for it. A refusal returns before the commit, which
  // also undoes the clearing done by may_create_account.
  Answer login(const Identity& id, const std::string& client_address) {
    if (!titles.contains(id.title_id)) {
      return fail(ErrorCode::UnknownTitle, "The title id is not known to this service");
    }
    if (auto problem = check_text(id.external_id, id.what, 1, limits.max_identifier_length)) {
      return fail(ErrorCode::InvalidRequest, *problem);
    }
    if (id.device_model) {
      if (auto problem =
              check_text(*id.device_model, "Device model name", 0, limits.max_device_text_length)) {
        return fail(ErrorCode::InvalidRequest, *problem);
      }
      if (auto problem = check_text(*id.os, "OS text", 0, limits.max_device_text_length)) {
        return fail(ErrorCode::InvalidRequest, *problem);
      }
    }
    // This name goes into the stored hash and the primary key of identities, so renaming a
    // provider would cut its players off from their accounts.
    const std::string_view provider = login_provider_name(id.provider);
    const std::int64_t at = now_ms();
    const std::string stored_id = identifier_hash(*id_key, id.title_id, provider, id.external_id);
    // Addresses are kept only as keyed hashes too.
    const std::string address = client_address.empty()
                                    ? std::string()
                                    : identifier_hash(*id_key, "", "address", client_address);
    const std::string_view model = id.device_model ? *id.device_model : std::string_view();
    const std::string_view os = id.os ? *id.os : std::string_view();

    Transaction transaction(db, TransactionMode::Immediate);
    auto& find = statements.find_identity.bind_all(id.title_id, provider, stored_id);
    std::optional<Session> session;
    if (find.step()) session = Session{find.column_int(0), find.column_text(1), id.title_id};
    find.reset();
    const bool created = !session;
    if (session) {
      // The model and OS text may have changed since the last login, so a returning device
      // overwrites them.
      if (id.device_model) {
        statements.update_device.bind_all(id.title_id, provider, stored_id, model, os).run();
      }
    } else {
      if (!id.create_account) {
        return fail(ErrorCode::AccountNotFound, std::string(id.what) +
                                                    " belongs to no account of this title;"
                                                    " ask to create one");
      }
      if (!may_create_account(address, at)) {
        return fail(ErrorCode::LimitExceeded,
                    "Too many accounts were created from this address in the last hour; at most " +
                        std::to_string(limits.max_accounts_per_address_per_hour) + " are allowed");
      }
      // The player row comes first because identities.player refers to it.
      session = create_player(id.title_id, provider, at);
      statements.insert_identity
          .bind_all(id.title_id, provider, stored_id, session->player, model, os)
          .run();
      if (!address.empty()) statements.note_creation.bind_all(address, at).run();
    }
    // Runs for new and returning players alike. A new row starts with a count of 0, so the first
    // login is number 1, and that number goes into the ticket.
    auto& touch = statements.touch_player.bind_all(session->player, at);
    touch.step();
    session->login = touch.column_int(0);
    touch.reset();
    transaction.commit();
    // The ticket is signed after the commit, so a commit that fails hands out no ticket for a
    // login that was not counted.
    return LoginAnswer{session->player_id, created, ticket_for(*session)};
  }

  // Relies on the transaction opened by login(), so a player is not left behind when a later step
  // of that login fails.
  Session create_player(const std::string& title_id, std::string_view origination,
                        std::int64_t at) {
    // 64 random bits make a clash rare; the UNIQUE constraint catches the rare one.
    for (int attempt = 0;; ++attempt) {
      std::string player_id = random_hex(random, 8);
      try {
        auto& insert = statements.insert_player.bind_all(player_id, title_id, origination, at);
        insert.step();
        const std::int64_t player = insert.column_int(0);
        insert.reset();
        return Session{player, std::move(player_id), title_id};
      } catch (const sqlite::Error& e) {
        // SQLite takes new bindings only once the statement has been reset, so the failed run is
        // cleared before the next try.
        statements.insert_player.reset();
        // Attempts count from 0 to 3, so a fourth clash is passed on, as is an error of another
        // kind at once. A constraint failure undoes only that INSERT, and the surrounding
        // transaction stays usable for the retry.
        if (!e.is_constraint() || attempt == 3) throw;
      }
    }
  }

  Answer run(const UpdateUserTitleDisplayNameRequest& request, const Session& session) {
    if (auto problem = check_text(request.display_name, "Display name", 1, kMaxDisplayNameLength)) {
      return fail(ErrorCode::InvalidDisplayName, *problem);
    }
    Transaction transaction(db, TransactionMode::Immediate);
    // The column has no UNIQUE constraint, so several players may carry the same display name.
    statements.set_display_name.bind_all(session.player, request.display_name).run();
    transaction.commit();
    return UpdateUserTitleDisplayNameAnswer{request.display_name};
  }

  Answer run(const GetUserDataRequest& request, const Session& session) {
    // One read transaction gives the player lookup and the separate key queries the same view of
    // the database, even if another process writes in between.
    Transaction transaction(db, TransactionMode::Deferred);
    GetUserDataAnswer answer{session.player_id, {}};
    std::int64_t player = session.player;
    // An empty player id stands for the caller. Owners see all their entries, others only the
    // public ones.
    const bool owner = request.player_id.empty() || request.player_id == session.player_id;
    if (!owner) {
      auto& find = statements.find_player.bind_all(request.player_id, session.title_id);
      const bool found = find.step();
      // The column is read before the reset, after which the row is gone.
      player = found ? find.column_int(0) : 0;
      find.reset();
      if (!found) return fail(ErrorCode::AccountNotFound, "No player of this title has that id");
      answer.player_id = request.player_id;
    }
    const auto read = [&](Statement& query) {
      while (query.step()) {
        // A permission text that is not recognised is reported as Private, the narrower choice. A
        // key asked for twice lands in the same map entry.
        answer.data[query.column_text(0)] = UserDataRecord{
            query.column_text(1), Timestamp(std::chrono::milliseconds(query.column_int(3))),
            permission_from_name(query.column_text(2)).value_or(Permission::Private)};
      }
      query.reset();
    };
    if (request.keys.empty()) {
      read(statements.all_user_data.bind_all(player, owner ? 1 : 0));
    } else {
      // A key that is missing and one that is private to another player are both left out without
      // an error, so the answer does not tell them apart.
      for (const auto& key : request.keys) {
        read(statements.one_user_data.bind_all(player, owner ? 1 : 0, key));
      }
    }
    transaction.commit();
    return answer;
  }

  std::optional<Error> check_key(const std::string& key) const {
    // Length is tested first so that a long key gets LimitExceeded instead of the InvalidRequest
    // used for other faults. Text that is not UTF-8 has no length here and is left to check_text.
    const auto length = utf8_length(key);
    if (length && *length > limits.max_user_data_key_length) {
      return fail(ErrorCode::LimitExceeded,
                  "User data key is " + std::to_string(*length) + " characters long; at most " +
                      std::to_string(limits.max_user_data_key_length) + " are allowed");
    }
    if (auto problem = check_text(key, "User data key", 1, limits.max_user_data_key_length)) {
      return fail(ErrorCode::InvalidRequest, *problem);
    }
    return std::nullopt;
  }

  Answer run(const UpdateUserDataRequest& request, const Session& session) {
    // Sets and removals share one limit: 20 values and 5 removals count as 25.
    const std::size_t entries = request.data.size() + request.keys_to_remove.size();
    if (entries > limits.max_user_data_entries_per_request) {
      return fail(ErrorCode::LimitExceeded,
                  "An update may hold at most " +
                      std::to_string(limits.max_user_data_entries_per_request) + " keys, not " +
                      std::to_string(entries));
    }
    // Keys are checked before they are quoted in a message.
    for (const auto& [key, value] : request.data) {
      if (auto error = check_key(key)) return *error;
      // Values are measured in bytes, as in the quota query, whereas the limit on a key counts
      // characters.
      if (value.size() > limits.max_user_data_value_bytes) {
        return fail(ErrorCode::LimitExceeded,
                    "User data value of \"" + key + "\" is " + std::to_string(value.size()) +
                        " bytes; at most " + std::to_string(limits.max_user_data_value_bytes) +
                        " are allowed");
      }
      if (!utf8_length(value)) {
        return fail(ErrorCode::InvalidRequest,
                    "User data value of \"" + key + "\" is not valid UTF-8");
      }
    }
    for (const auto& key : request.keys_to_remove) {
      if (auto error = check_key(key)) return *error;
      // Removals run after the writes, so a key in both lists would be stored and then deleted in
      // the same update; it is refused instead.
      if (request.data.contains(key)) {
        return fail(ErrorCode::InvalidRequest,
                    "User data key \"" + key + "\" is both set and removed");
      }
    }
    // Taken once, so all entries written by one update carry the same time.
    const std::int64_t at = now_ms();
    const std::string_view permission = permission_name(request.permission);
    Transaction transaction(db, TransactionMode::Immediate);
    for (const auto& [key, value] : request.data) {
      statements.upsert_user_data.bind_all(session.player, key, value, permission, at).run();
    }
    for (const auto& key : request.keys_to_remove) {
      // Removing a key that is not stored touches no row and is not an error.
      statements.delete_user_data.bind_all(session.player, key).run();
    }
    // The quota is checked on the result, so replacing or removing keys is never refused for
    // what was stored before; a refused update leaves nothing behind (no commit, rolled back).
    auto& use = statements.user_data_use.bind_all(session.player);
    use.step();
    const auto keys = static_cast<std::size_t>(use.column_int(0));
    const auto bytes = static_cast<std::size_t>(use.column_int(1));
    use.reset();
    // With a limit of 10 and 10 keys stored, setting a new key while removing another leaves 10
    // and passes; without the removal the count is 11 and the update is refused.
    if (keys > limits.max_user_data_keys_per_player) {
      return fail(ErrorCode::LimitExceeded,
                  "A player may keep at most " +
                      std::to_string(limits.max_user_data_keys_per_player) +
                      " user data keys; this update would make " + std::to_string(keys));
    }
    if (bytes > limits.max_user_data_bytes_per_player) {
      return fail(ErrorCode::LimitExceeded,
                  "A player may keep at most " +
                      std::to_string(limits.max_user_data_bytes_per_player) +
                      " bytes of user data; this update would make " + std::to_string(bytes));
    }
    transaction.commit();
    return UpdateUserDataAnswer{};
  }

  // Used for both reports and leaderboards, so a name that could not be stored cannot be asked for
  // either.
  std::optional<Error> check_statistic_name(const std::string& name) const {
    if (auto problem = check_text(name, "Statistic name", 1, limits.max_statistic_name_length)) {
      return fail(ErrorCode::InvalidRequest, *problem);
    }
    return std::nullopt;
  }

  Answer run(const UpdatePlayerStatisticsRequest& request, const Session& session) {
    if (request.statistics.empty()) {
      return fail(ErrorCode::InvalidRequest, "An update must hold at least one statistic");
    }
    if (request.statistics.size() > limits.max_statistics_per_request) {
      return fail(ErrorCode::LimitExceeded, "An update may hold at most " +
                                                std::to_string(limits.max_statistics_per_request) +
                                                " statistics, not " +
                                                std::to_string(request.statistics.size()));
    }
    for (const auto& statistic : request.statistics) {
      // Comes before the version test because that message quotes the name.
      if (auto error = check_statistic_name(statistic.statistic_name)) return *error;
      if (statistic.version != 0) {
        return fail(ErrorCode::InvalidRequest, "Statistic \"" + statistic.statistic_name +
                                                   "\" has only version 0, not " +
                                                   std::to_string(statistic.version));
      }
    }
    Transaction transaction(db, TransactionMode::Immediate);
    // All statistics are stored or none. A name listed twice is handled in list order: under Last
    // the later value stands, under Max the larger one.
    for (const auto& statistic : request.statistics) {
      // Drawn in the same transaction as the value it will order. Of two players at 50 with seq 7
      // and 9, the one with 7 ranks first. The number is spent even when the value stays as it
      // was, so gaps are normal.
      auto& next =
          statements.next_statistic_seq.bind_all(session.title_id, statistic.statistic_name);
      next.step();
      const std::int64_t id = next.column_int(0);
      const std::int64_t seq = next.column_int(1);
      next.reset();
      // The setting is looked up at each report, and stored values are not recomputed when the
      // configuration changes.
      Statement& store = aggregation(session.title_id, statistic.statistic_name) == Aggregation::Max
                             ? statements.raise_statistic_value
                             : statements.upsert_statistic_value;
      store.bind_all(id, session.player, static_cast<std::int64_t>(statistic.value), seq).run();
    }
    transaction.commit();
    return UpdatePlayerStatisticsAnswer{};
  }

  Answer run(const GetLeaderboardRequest& request, const Session& session) {
    if (auto error = check_statistic_name(request.statistic_name)) return *error;
    if (request.start_position < 0) {
      return fail(ErrorCode::InvalidRequest, "The start position must not be negative");
    }
    if (request.max_results < 1 || request.max_results > kMaxLeaderboardResults) {
      return fail(ErrorCode::InvalidRequest,
                  "A leaderboard holds 1 to " + std::to_string(kMaxLeaderboardResults) +
                      " entries, not " + std::to_string(request.max_results));
    }
    // The id lookup and the page of results are read from one snapshot.
    Transaction transaction(db, TransactionMode::Deferred);
    GetLeaderboardAnswer answer;
    auto& find = statements.find_statistic.bind_all(session.title_id, request.statistic_name);
    const bool found = find.step();
    const std::int64_t statistic = found ? find.column_int(0) : 0;
    find.reset();
    if (found) {
      // Marks the statistic as known, so a page past the end is an empty list, while an unknown
      // statistic leaves the list unset.
      answer.leaderboard.emplace();
      auto& query =
          statements.leaderboard.bind_all(statistic, request.max_results, request.start_position);
      // Positions count from zero and continue from the requested start: with a start of 20 the
      // first row gets 20. Equal values still get different positions.
      for (std::int32_t position = request.start_position; query.step(); ++position) {
        LeaderboardEntry entry{query.column_text(1),
                               query.column_text(0),
                               position,
                               static_cast<std::int32_t>(query.column_int(3)),
                               {}};
        // Filled in afterwards because it copies the id and name already placed in the entry. An
        // origination that is not recognised is reported as CustomId.
        entry.profile = {
            entry.player_id, entry.display_name,
            login_provider_from_name(query.column_text(2)).value_or(LoginProvider::CustomId)};
        answer.leaderboard->push_back(std::move(entry));
      }
      query.reset();
    }
    transaction.commit();
    return answer;
  }

  Limits limits;
  std::function<Timestamp()> clock;
  TicketSigner signer;
  std::optional<ServerKey> id_key;  // set while the database is configured
  // std::less<> lets the maps be searched with a string_view without building a string first.
  std::map<std::string, SecretKey, std::less<>> titles;
  std::map<std::string, std::map<std::string, Aggregation, std::less<>>, std::less<>> aggregations;
  // Stands between id_key and `statements` on purpose: configure needs the first two ready, and on
  // destruction the statements go before the connection they belong to.
  sqlite::Database db;
  Statements statements;
  std::random_device random;
  std::mutex mutex;
};

// Opens and migrates the database before returning. An empty or repeated title id, a newer schema
// or a key that does not fit the database throws from here, since the handlers in handle cover
// calls only.
Service::Service(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// Defined here because unique_ptr can destroy Impl only where the type is complete.
Service::~Service() = default;

Answer Service::handle(const Call& call) {
  // Held for the whole call, because a prepared statement carries its bindings and current row and
  // two calls must not interleave on it.
  std::lock_guard lock(impl_->mutex);
  // By the time a handler below runs, unwinding has destroyed the call's open Transaction, so
  // uncommitted writes are rolled back before the error is answered.
  try {
    return impl_->dispatch(call);
  } catch (const sqlite::Error& e) {
    return fail(ErrorCode::StorageError, std::string("Storage failure: ") + e.what());
  } catch (const std::exception& e) {
    return fail(ErrorCode::InternalError, std::string("Internal failure: ") + e.what());
  }
}

std::optional<std::string> Service::renew_ticket(std::string_view ticket) {
  std::lock_guard lock(impl_->mutex);
  try {
    return impl_->renew(ticket);
  } catch (const std::exception&) {
    return std::nullopt;  // the call itself was answered; the old ticket stays good
  }
}

// Asks the signer alone, without session_of's test for later logins, so a result tells whom the
// ticket names, not that handle would accept it. It needs no lock because it leaves the database
// alone.
std::optional<std::string> Service::ticket_player(std::string_view ticket) const {
  auto claims = impl_->signer.verify(ticket);
  if (!claims) return std::nullopt;
  return std::move(claims->player_id);
}

bool Service::knows_title(std::string_view title_id) const {
  return impl_->titles.contains(title_id);
}

// An unknown title and a wrong key both give false, so the caller cannot tell which of them
// failed; knows_title answers the first question separately.
bool Service::check_secret_key(std::string_view title_id, std::string_view key) const {
  const auto title = impl_->titles.find(title_id);
  return title != impl_->titles.end() && title->second.matches(key);
}

}  // namespace service
