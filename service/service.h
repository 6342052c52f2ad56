// The game back end: accounts and their login identities, display names, user data, player
// statistics and leaderboards for a fixed set of titles, stored in SQLite. handle() is the one
// entry point, so the embedded back end and a network server put the same calls through it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/keys.h"
#include "service/protocol.h"

namespace service {

// A title's key for trusted server-side calls. It has no text or JSON form on purpose, so that it
// cannot reach a log or an answer by accident.
class SecretKey {
 public:
  SecretKey() = default;
  explicit SecretKey(std::string value) : value_(std::move(value)) {}
  bool empty() const { return value_.empty(); }
  // Constant-time comparison; an empty key matches nothing.
  bool matches(std::string_view candidate) const;

 private:
  std::string value_;
};

// How a statistic keeps the values reported for one player: the last one reported, or the
// largest ever reported (so that a stale report from a device never lowers it).
enum class Aggregation { Last, Max };

struct Title {
  std::string id;
  SecretKey secret_key;
  // By statistic name; a statistic not named here keeps the last value.
  std::map<std::string, Aggregation, std::less<>> statistics = {};
};

inline constexpr std::size_t kMaxDisplayNameLength = 25;
inline constexpr std::int32_t kMaxLeaderboardResults = 100;

struct Limits {
  std::size_t max_identifier_length = 100;   // custom, device and game-service ids
  std::size_t max_device_text_length = 200;  // model name and OS text
  std::size_t max_user_data_key_length = 64;
  std::size_t max_user_data_value_bytes = 64 * 1024;
  std::size_t max_user_data_entries_per_request = 10;
  std::size_t max_statistic_name_length = 50;
  std::size_t max_statistics_per_request = 10;
  std::size_t max_sessions_per_player = 8;  // the oldest ticket goes when a new login passes this
  // How long a session ticket is good for (zero: as long as the key it was signed with), and
  // the age at which renew_ticket() hands out a fresh one.
  std::chrono::seconds ticket_lifetime{0};
  std::chrono::seconds ticket_renewal_age{3600};
  // Quotas. Accounts are counted per client address (calls without one are not counted).
  std::size_t max_accounts_per_address_per_hour = 30;
  std::size_t max_user_data_keys_per_player = 100;
  std::size_t max_user_data_bytes_per_player = 1024 * 1024;  // keys and values together
};

struct Config {
  std::string database_path;  // a file (opened in WAL mode) or ":memory:"
  std::vector<Title> titles;
  Limits limits;
  // Signs session tickets and keys the hashes of login identifiers. Instances that share one
  // key accept each other's tickets. Without one, tickets are signed with a key made for this
  // process (so they lapse when it ends) and identifiers are hashed with a key kept in the
  // database; a database keyed one way refuses to open the other way.
  ServerKey server_key = {};
  // The time; the system clock when empty.
  std::function<Timestamp()> clock = {};
};

class Service {
 public:
  // Opens or creates the database and brings its schema up to date; throws when it cannot.
  explicit Service(Config config);
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  ~Service();

  // Runs one call as one transaction. Never throws: every failure comes back as an Error.
  // Safe to call from several threads; calls run one at a time.
  Answer handle(const Call& call);

  // A fresh ticket for the same session when `ticket` is valid and at least
  // Limits::ticket_renewal_age old; none otherwise.
  std::optional<std::string> renew_ticket(std::string_view ticket);

  // The player id a ticket was signed for (checked against the key only, not for expiry or
  // lapse; handle() does that). For limits kept outside the service.
  std::optional<std::string> ticket_player(std::string_view ticket) const;

  bool knows_title(std::string_view title_id) const;
  bool check_secret_key(std::string_view title_id, std::string_view key) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace service
