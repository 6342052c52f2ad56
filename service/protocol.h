// The game back end's wire format: every request a client can send, every answer it can get,
// and their JSON forms. The embedded back end passes these types in memory; a networked one
// sends the same JSON, so nothing here may depend on how a request travels.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace service {

using Timestamp = std::chrono::sys_time<std::chrono::milliseconds>;

// The provider through which an account was created (its origination).
enum class LoginProvider { CustomId, AndroidDevice, IosDevice, GameCenter, GooglePlay };
std::string_view login_provider_name(LoginProvider provider);
std::optional<LoginProvider> login_provider_from_name(std::string_view name);

enum class ErrorCode {
  InvalidRequest,
  UnknownTitle,
  AccountNotFound,
  NotLoggedIn,
  InvalidDisplayName,
  LimitExceeded,
  StorageError,
  InternalError,
  ConnectionError,
};
std::string_view error_code_name(ErrorCode code);
std::optional<ErrorCode> error_code_from_name(std::string_view name);

// Private user data is readable only by its owner; public data by every player of the title.
enum class Permission { Private, Public };
std::string_view permission_name(Permission permission);
std::optional<Permission> permission_from_name(std::string_view name);

struct LoginWithCustomIdRequest {
  static constexpr std::string_view kType = "LoginWithCustomIdRequest";
  std::string title_id;
  std::string custom_id;
  bool create_account = false;
  bool operator==(const LoginWithCustomIdRequest&) const = default;
};

struct LoginWithAndroidDeviceIdRequest {
  static constexpr std::string_view kType = "LoginWithAndroidDeviceIdRequest";
  std::string title_id;
  std::string android_device_id;
  std::string android_device;  // model name
  std::string os;
  bool create_account = false;
  bool operator==(const LoginWithAndroidDeviceIdRequest&) const = default;
};

struct LoginWithGameCenterRequest {
  static constexpr std::string_view kType = "LoginWithGameCenterRequest";
  std::string title_id;
  std::string player_id;  // the game service's local player id
  bool create_account = false;
  bool operator==(const LoginWithGameCenterRequest&) const = default;
};

struct UpdateUserTitleDisplayNameRequest {
  static constexpr std::string_view kType = "UpdateUserTitleDisplayNameRequest";
  std::string display_name;
  bool operator==(const UpdateUserTitleDisplayNameRequest&) const = default;
};

struct GetUserDataRequest {
  static constexpr std::string_view kType = "GetUserDataRequest";
  std::string player_id;          // empty: the logged-in player
  std::vector<std::string> keys;  // empty: every key
  bool operator==(const GetUserDataRequest&) const = default;
};

struct UpdateUserDataRequest {
  static constexpr std::string_view kType = "UpdateUserDataRequest";
  std::map<std::string, std::string> data;
  std::vector<std::string> keys_to_remove;
  Permission permission = Permission::Private;
  bool operator==(const UpdateUserDataRequest&) const = default;
};

struct StatisticUpdate {
  std::string statistic_name;
  std::int32_t value = 0;
  std::uint32_t version = 0;
  bool operator==(const StatisticUpdate&) const = default;
};

struct UpdatePlayerStatisticsRequest {
  static constexpr std::string_view kType = "UpdatePlayerStatisticsRequest";
  std::vector<StatisticUpdate> statistics;
  bool operator==(const UpdatePlayerStatisticsRequest&) const = default;
};

struct GetLeaderboardRequest {
  static constexpr std::string_view kType = "GetLeaderboardRequest";
  std::string statistic_name;
  std::int32_t start_position = 0;
  std::int32_t max_results = 100;
  bool operator==(const GetLeaderboardRequest&) const = default;
};

struct LoginAnswer {
  static constexpr std::string_view kType = "LoginAnswer";
  std::string player_id;
  bool newly_created = false;
  std::string session_ticket;  // left out of text forms: it is a credential
  bool operator==(const LoginAnswer&) const = default;
};

struct UpdateUserTitleDisplayNameAnswer {
  static constexpr std::string_view kType = "UpdateUserTitleDisplayNameAnswer";
  std::string display_name;
  bool operator==(const UpdateUserTitleDisplayNameAnswer&) const = default;
};

struct UserDataRecord {
  std::string value;
  Timestamp last_updated{};
  Permission permission = Permission::Private;
  bool operator==(const UserDataRecord&) const = default;
};

struct GetUserDataAnswer {
  static constexpr std::string_view kType = "GetUserDataAnswer";
  std::string player_id;
  std::map<std::string, UserDataRecord> data;
  bool operator==(const GetUserDataAnswer&) const = default;
};

struct UpdateUserDataAnswer {
  static constexpr std::string_view kType = "UpdateUserDataAnswer";
  bool operator==(const UpdateUserDataAnswer&) const = default;
};

struct UpdatePlayerStatisticsAnswer {
  static constexpr std::string_view kType = "UpdatePlayerStatisticsAnswer";
  bool operator==(const UpdatePlayerStatisticsAnswer&) const = default;
};

struct PlayerProfile {
  std::string player_id;
  std::string display_name;  // empty when the player has none
  LoginProvider origination = LoginProvider::CustomId;
  bool operator==(const PlayerProfile&) const = default;
};

struct LeaderboardEntry {
  std::string display_name;  // empty when the player has none
  std::string player_id;
  std::int32_t position = 0;  // counted from 0
  std::int32_t stat_value = 0;
  PlayerProfile profile;
  bool operator==(const LeaderboardEntry&) const = default;
};

struct GetLeaderboardAnswer {
  static constexpr std::string_view kType = "GetLeaderboardAnswer";
  // None for a statistic that no player has a value of; its JSON member is then null.
  std::optional<std::vector<LeaderboardEntry>> leaderboard;
  bool operator==(const GetLeaderboardAnswer&) const = default;
};

struct Error {
  static constexpr std::string_view kType = "Error";
  ErrorCode code = ErrorCode::InternalError;
  std::string message;
  bool operator==(const Error&) const = default;
};

using Request =
    std::variant<LoginWithCustomIdRequest, LoginWithAndroidDeviceIdRequest,
                 LoginWithGameCenterRequest, UpdateUserTitleDisplayNameRequest, GetUserDataRequest,
                 UpdateUserDataRequest, UpdatePlayerStatisticsRequest, GetLeaderboardRequest>;

using Answer =
    std::variant<Error, LoginAnswer, UpdateUserTitleDisplayNameAnswer, GetUserDataAnswer,
                 UpdateUserDataAnswer, UpdatePlayerStatisticsAnswer, GetLeaderboardAnswer>;

// One request as it reaches the service: the session ticket from a login (empty for logins),
// and the client's network address as the server saw it (empty in-process; never read from a
// client's JSON, so a client cannot choose it).
struct Call {
  std::string session_ticket;
  Request request;
  std::string address = {};
  bool operator==(const Call&) const = default;
};

bool is_login(const Request& request);
// Reads only, so a call that may have reached the back end can safely be sent again.
bool is_idempotent(const Request& request);
// The HTTP route of a request: "/v1/" and its type without "Request" (/v1/LoginWithCustomId).
std::string http_route(const Request& request);
std::string http_route_of(std::string_view request_type);
// The header that carries a call's session ticket over HTTP.
inline constexpr const char* kTicketHeader = "X-Session-Ticket";

// A text that cannot be read as a request or an answer.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

nlohmann::json to_json(const Call& call);
nlohmann::json to_json(const Answer& answer);
Call call_from_json(const nlohmann::json& json);      // throws ProtocolError
Answer answer_from_json(const nlohmann::json& json);  // throws ProtocolError

// Human-readable one-line form, "<type> <json>", for logs. Session tickets are left out.
std::string to_text(const Request& request);
std::string to_text(const Answer& answer);

}  // namespace service
