// Each call is checked first, without touching the database, then run as one transaction over
// statements prepared when the service opens. Sessions are signed tickets: nothing about them is
// kept in memory or on disk, so any instance holding the server key can check one. A ticket
// names the player's login count at its login; once the player has logged in
// max_sessions_per_player times since, it lapses. Login identifiers are stored only as keyed
// hashes.
#include "service/service.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <variant>

#include "service/schema.h"
#include "service/storage.h"
#include "service/text_rules.h"

namespace service {
namespace {

using storage::Connection;
using storage::Dialect;
using storage::Statement;
using storage::Transaction;
using storage::TransactionMode;

Timestamp system_now() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

std::int64_t millis(Timestamp t) { return t.time_since_epoch().count(); }

Error fail(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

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

struct Session {
  std::int64_t player;
  std::string player_id;
  std::string title_id;
  std::int64_t login = 0;
};

// What the three login requests have in common.
struct Identity {
  LoginProvider provider;
  std::string_view what;  // how messages name the identifier
  const std::string& title_id;
  const std::string& external_id;
  bool create_account;
  const std::string* device_model = nullptr;  // Android logins only
  const std::string* os = nullptr;
};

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

// The text of a statement whose SQL differs between the two stores.
std::string_view dialect_sql(Connection& db, std::string_view sqlite, std::string_view postgresql) {
  return db.dialect() == Dialect::Sqlite ? sqlite : postgresql;
}

struct Statements {
  explicit Statements(Connection& db)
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
        user_data_use(db.prepare(
            dialect_sql(db,
                        "SELECT count(*), coalesce(sum(length(CAST(key AS BLOB)) +"
                        " length(CAST(value AS BLOB))), 0) FROM user_data WHERE player = ?1",
                        "SELECT count(*), coalesce(sum(octet_length(key) + octet_length(value)), 0)"
                        " FROM user_data WHERE player = ?1"))),
        // Taken before a quota is counted, so that two calls at once cannot both pass it. SQLite
        // writers already run one at a time.
        lock_player(db.prepare(dialect_sql(db, "SELECT id FROM players WHERE id = ?1",
                                           "SELECT id FROM players WHERE id = ?1 FOR UPDATE"))),
        lock_address(db.prepare(dialect_sql(db, "SELECT ?1",
                                            "SELECT pg_advisory_xact_lock(hashtextextended(?1,"
                                            " 0))"))),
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
            " DO UPDATE SET next_seq = statistics.next_seq + 1 RETURNING id, next_seq")),
        upsert_statistic_value(db.prepare(
            "INSERT INTO statistic_values (statistic, player, value, seq) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (statistic, player) DO UPDATE SET value = excluded.value,"
            " seq = excluded.seq WHERE statistic_values.value <> excluded.value")),
        raise_statistic_value(db.prepare(
            "INSERT INTO statistic_values (statistic, player, value, seq) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (statistic, player) DO UPDATE SET value = excluded.value,"
            " seq = excluded.seq WHERE statistic_values.value < excluded.value")),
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
  Statement login_count;
  Statement count_creations;
  Statement note_creation;
  Statement forget_creations;
  Statement user_data_use;
  Statement lock_player;
  Statement lock_address;
  Statement set_display_name;
  Statement find_player;
  Statement all_user_data;
  Statement one_user_data;
  Statement upsert_user_data;
  Statement delete_user_data;
  Statement next_statistic_seq;      // creates the statistic on first use
  Statement upsert_statistic_value;  // the last value reported
  Statement raise_statistic_value;   // the largest value reported
  Statement find_statistic;
  Statement leaderboard;
};

// Every stored identifier, rewritten as its keyed hash.
void hash_identifiers(Connection& db, const ServerKey& key) {
  struct Row {
    std::string title_id, provider, external_id;
  };
  std::vector<Row> rows;
  auto all = db.prepare("SELECT title_id, provider, external_id FROM identities");
  while (all.step()) rows.push_back({all.column_text(0), all.column_text(1), all.column_text(2)});
  all.reset();
  auto update = db.prepare(
      "UPDATE identities SET external_id = ?4"
      " WHERE title_id = ?1 AND provider = ?2 AND external_id = ?3");
  for (const Row& r : rows) {
    update
        .bind_all(r.title_id, r.provider, r.external_id,
                  identifier_hash(key, r.title_id, r.provider, r.external_id))
        .run();
  }
}

std::optional<std::string> stored_key(Connection& db, std::string_view name) {
  auto find = db.prepare("SELECT value FROM service_keys WHERE name = ?1");
  find.bind_all(name);
  std::optional<std::string> value;
  if (find.step()) value = find.column_text(0);
  find.reset();
  return value;
}

void store_key(Connection& db, std::string_view name, const std::string& value) {
  db.prepare("INSERT INTO service_keys (name, value) VALUES (?1, ?2)").bind_all(name, value).run();
}

// The key that hashes login identifiers: derived from the configured server key, or, without
// one, made once and kept in the database. The database remembers a check value of the key, so
// opening it with another one fails instead of silently losing every login.
ServerKey identifier_key(Connection& db, const ServerKey& configured) {
  const auto check = stored_key(db, "identifier_key_check");
  const auto kept = stored_key(db, "identifier_key");
  if (!configured.empty()) {
    ServerKey key = configured.derive(2, "loginids");
    if (kept) {
      throw std::runtime_error(
          "the database's login identifiers are hashed with a key kept in the database, not"
          " with a server key; open it without one");
    }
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
  if (check) {
    throw std::runtime_error(
        "the database's login identifiers are hashed with a server key; configure it");
  }
  ServerKey key = ServerKey::random();
  std::string text(ServerKey::kBytes * 2, '0');
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < ServerKey::kBytes; ++i) {
    text[2 * i] = kDigits[key.bytes()[i] >> 4];
    text[2 * i + 1] = kDigits[key.bytes()[i] & 0xF];
  }
  store_key(db, "identifier_key", text);
  store_key(db, "identifier_key_check", key_check(key));
  return key;
}

// Brings the schema up to date and settles the identifier key.
ServerKey configure(Connection& db, const ServerKey& configured) {
  std::optional<ServerKey> key;
  db.migrate([&](int version) {
    if (version != kHashedIdentifiersVersion) return;
    key = identifier_key(db, configured);
    hash_identifiers(db, *key);
  });
  if (!key) {
    Transaction transaction(db, TransactionMode::Write);
    key = identifier_key(db, configured);
    transaction.commit();
  }
  return *key;
}

// One connection with its statements, used by one call at a time.
struct Link {
  explicit Link(std::unique_ptr<Connection> c)
      : connection(std::move(c)), statements(*connection) {}
  std::unique_ptr<Connection> connection;
  Statements statements;
};

// Links handed out to one call at a time; a call waits while all are in use.
class Pool {
 public:
  void add(std::unique_ptr<Link> link) {
    all_.push_back(std::move(link));
    free_.push_back(all_.back().get());
  }
  bool empty() const { return all_.empty(); }

  class Lease {
   public:
    Lease(Pool& pool, Link* link) : pool_(pool), link_(link) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { pool_.give_back(link_); }
    Link& operator*() const { return *link_; }
    Link* operator->() const { return link_; }

   private:
    Pool& pool_;
    Link* link_;
  };

  Lease take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !free_.empty(); });
    Link* link = free_.back();
    free_.pop_back();
    return Lease(*this, link);
  }

 private:
  void give_back(Link* link) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(link);
    }
    available_.notify_one();
  }

  std::vector<std::unique_ptr<Link>> all_;
  std::vector<Link*> free_;
  std::mutex mutex_;
  std::condition_variable available_;
};

// Calls that only read run on the read connections where the store has them.
template <class T>
constexpr bool kReadOnly =
    std::is_same_v<T, GetUserDataRequest> || std::is_same_v<T, GetLeaderboardRequest>;

}  // namespace

bool SecretKey::matches(std::string_view candidate) const {
  if (value_.empty() || candidate.size() != value_.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < value_.size(); ++i) {
    difference |= static_cast<unsigned char>(value_[i] ^ candidate[i]);
  }
  return difference == 0;
}

struct Service::Impl {
  explicit Impl(Config config)
      : limits(config.limits),
        clock(config.clock ? std::move(config.clock) : system_now),
        signer(config.server_key.empty() ? ServerKey::random()
                                         : config.server_key.derive(1, "tickets_")) {
    open_storage(config);
    for (auto& title : config.titles) {
      if (title.id.empty()) throw std::invalid_argument("a title id must not be empty");
      if (titles.contains(title.id)) throw std::invalid_argument("a title id is configured twice");
      aggregations.emplace(title.id, std::move(title.statistics));
      titles.emplace(std::move(title.id), std::move(title.secret_key));
    }
  }

  Aggregation aggregation(std::string_view title_id, std::string_view statistic) const {
    const auto title = aggregations.find(title_id);
    if (title == aggregations.end()) return Aggregation::Last;
    const auto it = title->second.find(statistic);
    return it == title->second.end() ? Aggregation::Last : it->second;
  }

  std::int64_t now_ms() const { return millis(clock()); }

  // SQLite: one writer (calls that write run one at a time, as SQLite allows) and readers beside
  // it that never wait for it; an in-memory database has no readers, since each connection would
  // see a database of its own. PostgreSQL: `connections` links that take any call.
  void open_storage(const Config& config) {
    const std::string& location = config.database_path;
    auto first = storage::open(location);
    id_key = configure(*first, config.server_key);
    writers.add(std::make_unique<Link>(std::move(first)));
    const std::size_t count = std::max<std::size_t>(config.connections, 1);
    if (storage::is_postgresql(location)) {
      for (std::size_t i = 1; i < count; ++i)
        writers.add(std::make_unique<Link>(storage::open(location)));
    } else if (location != ":memory:" && !location.starts_with("file:")) {
      for (std::size_t i = 1; i < count; ++i)
        readers.add(std::make_unique<Link>(storage::open(location, /*read_only=*/true)));
    }
  }

  Pool& pool_for_reads() { return readers.empty() ? writers : readers; }

  std::string random_player_id() {
    std::lock_guard lock(random_mutex);
    return random_hex(random, 8);
  }

  // The session a ticket vouches for, or why there is none.
  std::variant<Session, Error> session_of(std::string_view ticket, Link& link) {
    Statements& statements = link.statements;
    const auto claims = signer.verify(ticket);
    if (!claims || !titles.contains(claims->title_id)) {
      return fail(ErrorCode::NotLoggedIn,
                  "The session ticket is missing or no longer valid; log in first");
    }
    if (claims->expires_ms != 0 && claims->expires_ms <= now_ms()) {
      return fail(ErrorCode::NotLoggedIn, "The session ticket has expired; log in again");
    }
    auto& find = statements.login_count.bind_all(claims->player, claims->player_id);
    const bool found = find.step();
    const std::int64_t logins = found ? find.column_int(0) : 0;
    find.reset();
    if (!found ||
        logins - claims->login >= static_cast<std::int64_t>(limits.max_sessions_per_player)) {
      return fail(ErrorCode::NotLoggedIn,
                  "The session ticket is missing or no longer valid; log in first");
    }
    return Session{claims->player, claims->player_id, claims->title_id, claims->login};
  }

  std::string ticket_for(const Session& session) const {
    const std::int64_t at = now_ms();
    const auto lifetime =
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.ticket_lifetime).count();
    return signer.sign({session.player, session.login, at, lifetime > 0 ? at + lifetime : 0,
                        session.title_id, session.player_id});
  }

  std::optional<std::string> renew(std::string_view ticket) {
    const auto claims = signer.verify(ticket);
    if (!claims) return std::nullopt;
    const auto age =
        std::chrono::duration_cast<std::chrono::milliseconds>(limits.ticket_renewal_age).count();
    if (now_ms() - claims->issued_ms < age) return std::nullopt;
    auto lease = pool_for_reads().take();
    auto session = session_of(ticket, *lease);
    if (const auto* s = std::get_if<Session>(&session)) return ticket_for(*s);
    return std::nullopt;
  }

  Answer dispatch(const Call& call) {
    return std::visit(
        [&](const auto& request) -> Answer {
          if constexpr (requires { identity_of(request); }) {
            auto lease = writers.take();
            return login(identity_of(request), call.address, *lease);
          } else {
            auto lease = kReadOnly<std::decay_t<decltype(request)>> ? pool_for_reads().take()
                                                                    : writers.take();
            auto session = session_of(call.session_ticket, *lease);
            if (auto* error = std::get_if<Error>(&session)) return *error;
            return run(request, std::get<Session>(session), *lease);
          }
        },
        call.request);
  }

  // Whether `address` may create one more account this hour.
  bool may_create_account(const std::string& address, std::int64_t at, Link& link) {
    if (address.empty()) return true;
    Statements& statements = link.statements;
    statements.lock_address.bind_all(address).run();
    constexpr std::int64_t kHour = 3600 * 1000;
    statements.forget_creations.bind_all(at - kHour).run();
    auto& count = statements.count_creations.bind_all(address, at - kHour);
    count.step();
    const std::int64_t created = count.column_int(0);
    count.reset();
    return created < static_cast<std::int64_t>(limits.max_accounts_per_address_per_hour);
  }

  Answer login(const Identity& id, const std::string& client_address, Link& link) {
    Statements& statements = link.statements;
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
    const std::string_view provider = login_provider_name(id.provider);
    const std::int64_t at = now_ms();
    const std::string stored_id = identifier_hash(*id_key, id.title_id, provider, id.external_id);
    // Addresses are kept only as keyed hashes too.
    const std::string address = client_address.empty()
                                    ? std::string()
                                    : identifier_hash(*id_key, "", "address", client_address);
    const std::string_view model = id.device_model ? *id.device_model : std::string_view();
    const std::string_view os = id.os ? *id.os : std::string_view();

    Transaction transaction(*link.connection, TransactionMode::Write);
    auto& find = statements.find_identity.bind_all(id.title_id, provider, stored_id);
    std::optional<Session> session;
    if (find.step()) session = Session{find.column_int(0), find.column_text(1), id.title_id};
    find.reset();
    const bool created = !session;
    if (session) {
      if (id.device_model) {
        statements.update_device.bind_all(id.title_id, provider, stored_id, model, os).run();
      }
    } else {
      if (!id.create_account) {
        return fail(ErrorCode::AccountNotFound, std::string(id.what) +
                                                    " belongs to no account of this title;"
                                                    " ask to create one");
      }
      if (!may_create_account(address, at, link)) {
        return fail(ErrorCode::LimitExceeded,
                    "Too many accounts were created from this address in the last hour; at most " +
                        std::to_string(limits.max_accounts_per_address_per_hour) + " are allowed");
      }
      session = create_player(id.title_id, provider, at, link);
      statements.insert_identity
          .bind_all(id.title_id, provider, stored_id, session->player, model, os)
          .run();
      if (!address.empty()) statements.note_creation.bind_all(address, at).run();
    }
    auto& touch = statements.touch_player.bind_all(session->player, at);
    touch.step();
    session->login = touch.column_int(0);
    touch.reset();
    transaction.commit();
    return LoginAnswer{session->player_id, created, ticket_for(*session)};
  }

  // 64 random bits make a clash rare; the UNIQUE constraint catches the rare one, and handle()
  // runs the call again.
  Session create_player(const std::string& title_id, std::string_view origination, std::int64_t at,
                        Link& link) {
    std::string player_id = random_player_id();
    auto& insert = link.statements.insert_player.bind_all(player_id, title_id, origination, at);
    insert.step();
    const std::int64_t player = insert.column_int(0);
    insert.reset();
    return Session{player, std::move(player_id), title_id};
  }

  Answer run(const UpdateUserTitleDisplayNameRequest& request, const Session& session, Link& link) {
    Statements& statements = link.statements;
    if (auto problem = check_text(request.display_name, "Display name", 1, kMaxDisplayNameLength)) {
      return fail(ErrorCode::InvalidDisplayName, *problem);
    }
    Transaction transaction(*link.connection, TransactionMode::Write);
    statements.set_display_name.bind_all(session.player, request.display_name).run();
    transaction.commit();
    return UpdateUserTitleDisplayNameAnswer{request.display_name};
  }

  Answer run(const GetUserDataRequest& request, const Session& session, Link& link) {
    Statements& statements = link.statements;
    Transaction transaction(*link.connection, TransactionMode::Read);
    GetUserDataAnswer answer{session.player_id, {}};
    std::int64_t player = session.player;
    const bool owner = request.player_id.empty() || request.player_id == session.player_id;
    if (!owner) {
      auto& find = statements.find_player.bind_all(request.player_id, session.title_id);
      const bool found = find.step();
      player = found ? find.column_int(0) : 0;
      find.reset();
      if (!found) return fail(ErrorCode::AccountNotFound, "No player of this title has that id");
      answer.player_id = request.player_id;
    }
    const auto read = [&](Statement& query) {
      while (query.step()) {
        answer.data[query.column_text(0)] = UserDataRecord{
            query.column_text(1), Timestamp(std::chrono::milliseconds(query.column_int(3))),
            permission_from_name(query.column_text(2)).value_or(Permission::Private)};
      }
      query.reset();
    };
    if (request.keys.empty()) {
      read(statements.all_user_data.bind_all(player, owner ? 1 : 0));
    } else {
      for (const auto& key : request.keys) {
        read(statements.one_user_data.bind_all(player, owner ? 1 : 0, key));
      }
    }
    transaction.commit();
    return answer;
  }

  std::optional<Error> check_key(const std::string& key) const {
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

  Answer run(const UpdateUserDataRequest& request, const Session& session, Link& link) {
    Statements& statements = link.statements;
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
      // Text columns cannot hold a NUL character in every store.
      if (value.find('\0') != std::string::npos) {
        return fail(ErrorCode::InvalidRequest,
                    "User data value of \"" + key + "\" must not contain a NUL character");
      }
    }
    for (const auto& key : request.keys_to_remove) {
      if (auto error = check_key(key)) return *error;
      if (request.data.contains(key)) {
        return fail(ErrorCode::InvalidRequest,
                    "User data key \"" + key + "\" is both set and removed");
      }
    }
    const std::int64_t at = now_ms();
    const std::string_view permission = permission_name(request.permission);
    Transaction transaction(*link.connection, TransactionMode::Write);
    statements.lock_player.bind_all(session.player).run();
    for (const auto& [key, value] : request.data) {
      statements.upsert_user_data.bind_all(session.player, key, value, permission, at).run();
    }
    for (const auto& key : request.keys_to_remove) {
      statements.delete_user_data.bind_all(session.player, key).run();
    }
    // The quota is checked on the result, so replacing or removing keys is never refused for
    // what was stored before; a refused update leaves nothing behind (no commit, rolled back).
    auto& use = statements.user_data_use.bind_all(session.player);
    use.step();
    const auto keys = static_cast<std::size_t>(use.column_int(0));
    const auto bytes = static_cast<std::size_t>(use.column_int(1));
    use.reset();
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

  std::optional<Error> check_statistic_name(const std::string& name) const {
    if (auto problem = check_text(name, "Statistic name", 1, limits.max_statistic_name_length)) {
      return fail(ErrorCode::InvalidRequest, *problem);
    }
    return std::nullopt;
  }

  Answer run(const UpdatePlayerStatisticsRequest& request, const Session& session, Link& link) {
    Statements& statements = link.statements;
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
      if (auto error = check_statistic_name(statistic.statistic_name)) return *error;
      if (statistic.version != 0) {
        return fail(ErrorCode::InvalidRequest, "Statistic \"" + statistic.statistic_name +
                                                   "\" has only version 0, not " +
                                                   std::to_string(statistic.version));
      }
    }
    Transaction transaction(*link.connection, TransactionMode::Write);
    for (const auto& statistic : request.statistics) {
      auto& next =
          statements.next_statistic_seq.bind_all(session.title_id, statistic.statistic_name);
      next.step();
      const std::int64_t id = next.column_int(0);
      const std::int64_t seq = next.column_int(1);
      next.reset();
      Statement& store = aggregation(session.title_id, statistic.statistic_name) == Aggregation::Max
                             ? statements.raise_statistic_value
                             : statements.upsert_statistic_value;
      store.bind_all(id, session.player, static_cast<std::int64_t>(statistic.value), seq).run();
    }
    transaction.commit();
    return UpdatePlayerStatisticsAnswer{};
  }

  Answer run(const GetLeaderboardRequest& request, const Session& session, Link& link) {
    Statements& statements = link.statements;
    if (auto error = check_statistic_name(request.statistic_name)) return *error;
    if (request.start_position < 0) {
      return fail(ErrorCode::InvalidRequest, "The start position must not be negative");
    }
    if (request.max_results < 1 || request.max_results > kMaxLeaderboardResults) {
      return fail(ErrorCode::InvalidRequest,
                  "A leaderboard holds 1 to " + std::to_string(kMaxLeaderboardResults) +
                      " entries, not " + std::to_string(request.max_results));
    }
    Transaction transaction(*link.connection, TransactionMode::Read);
    GetLeaderboardAnswer answer;
    auto& find = statements.find_statistic.bind_all(session.title_id, request.statistic_name);
    const bool found = find.step();
    const std::int64_t statistic = found ? find.column_int(0) : 0;
    find.reset();
    if (found) {
      answer.leaderboard.emplace();
      auto& query =
          statements.leaderboard.bind_all(statistic, request.max_results, request.start_position);
      for (std::int32_t position = request.start_position; query.step(); ++position) {
        LeaderboardEntry entry{query.column_text(1),
                               query.column_text(0),
                               position,
                               static_cast<std::int32_t>(query.column_int(3)),
                               {}};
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
  std::optional<ServerKey> id_key;  // set when the database is configured
  std::map<std::string, SecretKey, std::less<>> titles;
  std::map<std::string, std::map<std::string, Aggregation, std::less<>>, std::less<>> aggregations;
  Pool writers;
  Pool readers;
  std::mutex random_mutex;
  std::random_device random;
};

Service::Service(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Service::~Service() = default;

Answer Service::handle(const Call& call) {
  // A clash with a call running at the same time on another connection or server (two first
  // logins of one identity, a deadlock) is resolved by running the call again: each attempt is
  // one transaction, rolled back whole when it fails.
  constexpr int kAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    try {
      return impl_->dispatch(call);
    } catch (const storage::Error& e) {
      if (e.is_retryable() && attempt < kAttempts) continue;
      return fail(ErrorCode::StorageError, std::string("Storage failure: ") + e.what());
    } catch (const std::exception& e) {
      return fail(ErrorCode::InternalError, std::string("Internal failure: ") + e.what());
    }
  }
}

std::optional<std::string> Service::renew_ticket(std::string_view ticket) {
  try {
    return impl_->renew(ticket);
  } catch (const std::exception&) {
    return std::nullopt;  // the call itself was answered; the old ticket stays good
  }
}

std::optional<std::string> Service::ticket_player(std::string_view ticket) const {
  auto claims = impl_->signer.verify(ticket);
  if (!claims) return std::nullopt;
  return std::move(claims->player_id);
}

bool Service::knows_title(std::string_view title_id) const {
  return impl_->titles.contains(title_id);
}

bool Service::check_secret_key(std::string_view title_id, std::string_view key) const {
  const auto title = impl_->titles.find(title_id);
  return title != impl_->titles.end() && title->second.matches(key);
}

}  // namespace service
