// JSON forms of the wire types. Each message is an object whose "type" member names it; the other
// members are its fields under their C++ names, and a missing member takes the field's default.
#include "service/protocol.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace service {
namespace {

// A wire integer is a whole JSON number that fits its field. nlohmann's own conversion would
// cut 3.7 to 3, wrap 3000000000 into a negative int32 and leave 1e300 undefined.
template <class Int>
Int whole_number(const nlohmann::json& j, std::string_view name) {
  // The JSON type is asked before the value is read. The unsigned test comes first because
  // is_number_integer is true for unsigned numbers too. Anything else, including 3.0, a string or
  // null, leaves this false.
  bool fits = false;
  if (j.is_number_unsigned())
    fits = std::in_range<Int>(j.get<std::uint64_t>());
  else if (j.is_number_integer())
    fits = std::in_range<Int>(j.get<std::int64_t>());
  // The message names the member and its bounds, for example 0 to 4294967295 for a uint32 field.
  if (!fits)
    throw ProtocolError("\"" + std::string(name) + "\" must be a whole number from " +
                        std::to_string(std::numeric_limits<Int>::min()) + " to " +
                        std::to_string(std::numeric_limits<Int>::max()));
  return j.is_number_unsigned() ? static_cast<Int>(j.get<std::uint64_t>())
                                : static_cast<Int>(j.get<std::int64_t>());
}

// Leaves out untouched when the member is absent, so callers reset their struct first. A member
// that is present but null is not absent and is refused.
template <class Int>
void read_whole(const nlohmann::json& j, std::string_view name, Int& out) {
  if (auto it = j.find(name); it != j.end()) out = whole_number<Int>(*it, name);
}

}  // namespace
}  // namespace service

namespace nlohmann {
// Timestamp is an alias of a std::chrono type, so argument-dependent lookup would not find
// conversions in the service namespace. The specialization must stand here, ahead of the first
// message that holds a time.
template <>
struct adl_serializer<service::Timestamp> {
  // Milliseconds since the Unix epoch.
  static void to_json(json& j, const service::Timestamp& t) { j = t.time_since_epoch().count(); }
  // Errors say "a time" because the member's name is not known at this point.
  static void from_json(const json& j, service::Timestamp& t) {
    t = service::Timestamp(
        std::chrono::milliseconds(service::whole_number<std::int64_t>(j, "a time")));
  }
};
}  // namespace nlohmann

namespace service {
namespace {

using nlohmann::json;

// One table serves both directions, so writing and reading agree on the names. N must equal the
// number of rows: a spare row would be zero-filled and map an empty name to the first enumerator.
template <class Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, std::string_view>, N>;

// These strings are the wire format and are matched with exact case. They need not equal the C++
// names: IosDevice travels as "IOSDevice".
constexpr NameTable<LoginProvider, 5> kProviderNames{{
    {LoginProvider::CustomId, "CustomId"},
    {LoginProvider::AndroidDevice, "AndroidDevice"},
    {LoginProvider::IosDevice, "IOSDevice"},
    {LoginProvider::GameCenter, "GameCenter"},
    {LoginProvider::GooglePlay, "GooglePlay"},
}};

// A code without a row here is written as "Unknown", which the reading side then rejects.
constexpr NameTable<ErrorCode, 9> kErrorNames{{
    {ErrorCode::InvalidRequest, "InvalidRequest"},
    {ErrorCode::UnknownTitle, "UnknownTitle"},
    {ErrorCode::AccountNotFound, "AccountNotFound"},
    {ErrorCode::NotLoggedIn, "NotLoggedIn"},
    {ErrorCode::InvalidDisplayName, "InvalidDisplayName"},
    {ErrorCode::LimitExceeded, "LimitExceeded"},
    {ErrorCode::StorageError, "StorageError"},
    {ErrorCode::InternalError, "InternalError"},
    {ErrorCode::ConnectionError, "ConnectionError"},
}};

constexpr NameTable<Permission, 2> kPermissionNames{{
    {Permission::Private, "Private"},
    {Permission::Public, "Public"},
}};

template <class Enum, std::size_t N>
std::string_view name_of(const NameTable<Enum, N>& table, Enum value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return "Unknown";
}

template <class Enum, std::size_t N>
std::optional<Enum> value_of(const NameTable<Enum, N>& table, std::string_view name) {
  for (const auto& [v, n] : table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

// A value that is not a string makes get_ref throw nlohmann's own exception, which untagged()
// turns into a ProtocolError; an unknown name throws ProtocolError directly.
template <class Enum, std::size_t N>
Enum enum_from_json(const NameTable<Enum, N>& table, const json& j) {
  const auto& name = j.get_ref<const std::string&>();
  if (auto value = value_of(table, name)) return *value;
  throw ProtocolError("unknown name \"" + name + "\"");
}

}  // namespace

std::string_view login_provider_name(LoginProvider provider) {
  return name_of(kProviderNames, provider);
}
std::optional<LoginProvider> login_provider_from_name(std::string_view name) {
  return value_of(kProviderNames, name);
}
std::string_view permission_name(Permission permission) {
  return name_of(kPermissionNames, permission);
}
std::optional<Permission> permission_from_name(std::string_view name) {
  return value_of(kPermissionNames, name);
}
std::string_view error_code_name(ErrorCode code) { return name_of(kErrorNames, code); }
std::optional<ErrorCode> error_code_from_name(std::string_view name) {
  return value_of(kErrorNames, name);
}

// Found by argument-dependent lookup from nlohmann's conversions, so they live in this namespace.
void to_json(json& j, LoginProvider v) { j = login_provider_name(v); }
void from_json(const json& j, LoginProvider& v) { v = enum_from_json(kProviderNames, j); }
void to_json(json& j, ErrorCode v) { j = error_code_name(v); }
void from_json(const json& j, ErrorCode& v) { v = enum_from_json(kErrorNames, j); }
void to_json(json& j, Permission v) { j = permission_name(v); }
void from_json(const json& j, Permission& v) { v = enum_from_json(kPermissionNames, j); }

// The macro writes both conversions from the member names, so renaming a field changes the wire
// format. Members it does not know are ignored. Types with plain integer fields are written by
// hand below, because the macro would read those without a range check.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginWithCustomIdRequest, title_id, custom_id,
                                                create_account)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginWithAndroidDeviceIdRequest, title_id,
                                                android_device_id, android_device, os,
                                                create_account)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginWithGameCenterRequest, title_id, player_id,
                                                create_account)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdateUserTitleDisplayNameRequest, display_name)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetUserDataRequest, player_id, keys)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdateUserDataRequest, data, keys_to_remove,
                                                permission)
void to_json(json& j, const StatisticUpdate& s) {
  j = {{"statistic_name", s.statistic_name}, {"value", s.value}, {"version", s.version}};
}
void from_json(const json& j, StatisticUpdate& s) {
  // Clears values left from an earlier use, so that an absent member really means the default.
  s = {};
  s.statistic_name = j.value("statistic_name", s.statistic_name);
  read_whole(j, "value", s.value);
  read_whole(j, "version", s.version);
}
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdatePlayerStatisticsRequest, statistics)
void to_json(json& j, const GetLeaderboardRequest& r) {
  j = {{"statistic_name", r.statistic_name},
       {"start_position", r.start_position},
       {"max_results", r.max_results}};
}
void from_json(const json& j, GetLeaderboardRequest& r) {
  r = {};
  r.statistic_name = j.value("statistic_name", r.statistic_name);
  // Only the width of the field is checked: 3000000000 is refused, while -5 fits an int32 and
  // passes.
  read_whole(j, "start_position", r.start_position);
  read_whole(j, "max_results", r.max_results);
}
// The ticket is an ordinary member here because the client has to receive it; only text_of()
// removes it.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginAnswer, player_id, newly_created,
                                                session_ticket)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdateUserTitleDisplayNameAnswer, display_name)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserDataRecord, value, last_updated, permission)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetUserDataAnswer, player_id, data)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlayerProfile, player_id, display_name, origination)
void to_json(json& j, const LeaderboardEntry& e) {
  j = {{"display_name", e.display_name},
       {"player_id", e.player_id},
       {"position", e.position},
       {"stat_value", e.stat_value},
       {"profile", e.profile}};
}
void from_json(const json& j, LeaderboardEntry& e) {
  e = {};
  e.display_name = j.value("display_name", e.display_name);
  e.player_id = j.value("player_id", e.player_id);
  read_whole(j, "position", e.position);
  read_whole(j, "stat_value", e.stat_value);
  // The nested profile is read by its own conversion; without one the entry gets a default
  // profile.
  e.profile = j.value("profile", e.profile);
}
void to_json(json& j, const GetLeaderboardAnswer& a) {
  j = json::object();
  // Null and an empty array are different answers: the first means no list at all, the second a
  // list without entries.
  j["leaderboard"] = a.leaderboard ? json(*a.leaderboard) : json(nullptr);
}
void from_json(const json& j, GetLeaderboardAnswer& a) {
  const auto it = j.find("leaderboard");
  // An absent member reads the same as null, while an empty array becomes a present, empty vector.
  if (it == j.end() || it->is_null())
    a.leaderboard.reset();
  else
    a.leaderboard = it->get<std::vector<LeaderboardEntry>>();
}
// An error without a code reads as InternalError, the field's default.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Error, code, message)

// Answers without fields are empty objects.
void to_json(json& j, const UpdateUserDataAnswer&) { j = json::object(); }
// There is nothing to read, so extra members are ignored; untagged() has already made sure of an
// object.
void from_json(const json&, UpdateUserDataAnswer&) {}
void to_json(json& j, const UpdatePlayerStatisticsAnswer&) { j = json::object(); }
void from_json(const json&, UpdatePlayerStatisticsAnswer&) {}

namespace {

template <class Variant>
json tagged(const Variant& message) {
  return std::visit(
      [](const auto& m) {
        json j = m;
        // Added after the conversion, because to_json replaces the whole value and would wipe a
        // type set earlier.
        j["type"] = m.kType;
        return j;
      },
      message);
}

// Compares the type with each alternative's kType in order, and the fold over || stops at the
// first match. "GetUserDataRequest" fails for indexes 0 to 3, is built at 4, and the rest are not
// tried. A new message therefore needs only a place in the variant, a kType and its conversions.
template <class Variant, std::size_t... I>
Variant untagged(const json& j, std::index_sequence<I...>) {
  if (!j.is_object()) throw ProtocolError("a message must be a JSON object");
  // A missing type or one that is not a string throws nlohmann's exception, which the wrapper
  // below converts.
  const auto type = j.at("type").get<std::string>();
  // Optional, so that no match stays distinct from a default-built first alternative.
  std::optional<Variant> out;
  (void)((std::variant_alternative_t<I, Variant>::kType == type
              ? (out.emplace(j.get<std::variant_alternative_t<I, Variant>>()), true)
              : false) ||
         ...);
  if (!out) throw ProtocolError("unknown message type \"" + type + "\"");
  return std::move(*out);
}

// The entry point for reading. It gives callers a single exception type for bad input: the
// library's exceptions are rewrapped, while a ProtocolError from inside is no json::exception and
// passes through with its own message.
template <class Variant>
Variant untagged(const json& j) {
  try {
    return untagged<Variant>(j, std::make_index_sequence<std::variant_size_v<Variant>>());
  } catch (const json::exception& e) {
    throw ProtocolError(std::string("malformed message: ") + e.what());
  }
}

template <class Variant>
std::string text_of(const Variant& message) {
  return std::visit(
      [](const auto& m) {
        json j = m;
        // Does nothing for messages without a ticket.
        j.erase("session_ticket");
        // The indent of -1 keeps the text on one line, and line breaks inside strings come out
        // escaped. Without the replace handler, invalid UTF-8 in a field would make dump throw, so
        // merely logging a message could fail.
        return std::string(m.kType) + " " + j.dump(-1, ' ', false, json::error_handler_t::replace);
      },
      message);
}

}  // namespace

// A fixed list: a new kind of login counts as one only once it is added here.
bool is_login(const Request& request) {
  return std::holds_alternative<LoginWithCustomIdRequest>(request) ||
         std::holds_alternative<LoginWithAndroidDeviceIdRequest>(request) ||
         std::holds_alternative<LoginWithGameCenterRequest>(request);
}

// A type not named here counts as a write, so forgetting one costs a retry, not a repeated change.
bool is_idempotent(const Request& request) {
  return std::holds_alternative<GetUserDataRequest>(request) ||
         std::holds_alternative<GetLeaderboardRequest>(request);
}

// "GetUserDataRequest" gives "/v1/GetUserData"; a name without the suffix is used whole.
std::string http_route_of(std::string_view request_type) {
  constexpr std::string_view kSuffix = "Request";
  if (request_type.ends_with(kSuffix)) request_type.remove_suffix(kSuffix.size());
  return "/v1/" + std::string(request_type);
}

std::string http_route(const Request& request) {
  return std::visit([](const auto& r) { return http_route_of(r.kType); }, request);
}

// The address is not written, so a call read back from this JSON has an empty one.
json to_json(const Call& call) {
  return {{"session_ticket", call.session_ticket}, {"request", tagged(call.request)}};
}

json to_json(const Answer& answer) { return tagged(answer); }

Call call_from_json(const json& j) {
  // Checked first because value() below throws on anything but an object.
  if (!j.is_object()) throw ProtocolError("a call must be a JSON object");
  Call call;
  try {
    // A missing ticket reads as empty, which is what a login carries; a ticket of another type is
    // an error.
    call.session_ticket = j.value("session_ticket", std::string());
  } catch (const json::exception& e) {
    throw ProtocolError(std::string("malformed call: ") + e.what());
  }
  const auto request = j.find("request");
  if (request == j.end()) throw ProtocolError("a call must hold a request");
  // Outside the try block because untagged() converts its own exceptions.
  call.request = untagged<Request>(*request);
  return call;
}

// Error is one of the alternatives, so an error sent by the back end is returned as a value; only
// unreadable JSON throws.
Answer answer_from_json(const json& j) { return untagged<Answer>(j); }

std::string to_text(const Request& request) { return text_of(request); }
std::string to_text(const Answer& answer) { return text_of(answer); }

}  // namespace service
