/*
 * Checks that protocol values keep their meaning through JSON text and back, and that messages
 * which do not fit the protocol end in ProtocolError. Two sample lists, with one value per variant
 * alternative, feed the round-trip tests. The remaining tests pin what a round trip cannot show:
 * literal names on the wire, defaults for absent fields, refusals and the readable text form. They
 * exercise the conversion functions alone, with no database or Service behind them.
 */
#include "service/protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace service {
namespace {

using nlohmann::json;

// The values are picked to strain the encoding: a non-ASCII name, JSON nested inside a string, a
// negative statistic and 2147483647, the largest signed 32-bit number. A new alternative in
// Request needs a sample here, or the size check in the round-trip test fails.
std::vector<Request> sample_requests() {
  return {
      LoginWithCustomIdRequest{"title", "desktop-1", true},
      LoginWithAndroidDeviceIdRequest{"title", "a1b2", "Pixel 7", "Android OS 14 / API-34", true},
      LoginWithGameCenterRequest{"title", "G:123456", false},
      UpdateUserTitleDisplayNameRequest{"J\xC3\xBCrgen"},
      GetUserDataRequest{"0123456789ABCDEF", {"GameData", "Other"}},
      UpdateUserDataRequest{{{"GameData", R"({"LevelCompleted":3})"}}, {"Old"}, Permission::Public},
      UpdatePlayerStatisticsRequest{{{"TotalScore", -7, 0}, {"Kills", 2147483647, 0}}},
      GetLeaderboardRequest{"TotalScore", 10, 50},
  };
}

std::vector<Answer> sample_answers() {
  // The trailing 123 ms would be lost by a format that kept whole seconds, and the comparison
  // after parsing would then fail.
  const Timestamp at{std::chrono::milliseconds(1700000000123)};
  return {
      Error{ErrorCode::LimitExceeded, "too long"},
      LoginAnswer{"0123456789ABCDEF", true, "TICKET"},
      UpdateUserTitleDisplayNameAnswer{"Ann"},
      GetUserDataAnswer{"0123456789ABCDEF", {{"GameData", {"{}", at, Permission::Private}}}},
      UpdateUserDataAnswer{},
      UpdatePlayerStatisticsAnswer{},
      GetLeaderboardAnswer{std::vector<LeaderboardEntry>{
          {"Ann", "AAAA", 0, 90, {"AAAA", "Ann", LoginProvider::GameCenter}},
          {"", "BBBB", 1, 40, {"BBBB", "", LoginProvider::GooglePlay}}}},
  };
}

TEST(Protocol, EveryRequestSurvivesTheWire) {
  const auto requests = sample_requests();
  // ASSERT ends the test at once, since looping over a short list would report success for a
  // request type that was never tried.
  ASSERT_EQ(requests.size(), std::variant_size_v<Request>);
  for (const auto& request : requests) {
    const Call call{"ticket", request};
    // Going through text rather than comparing json objects also covers string escaping and the
    // way numbers are printed.
    const auto text = to_json(call).dump();
    EXPECT_EQ(call_from_json(json::parse(text)), call) << text;
  }
}

TEST(Protocol, EveryAnswerSurvivesTheWire) {
  const auto answers = sample_answers();
  ASSERT_EQ(answers.size(), std::variant_size_v<Answer>);
  for (const auto& answer : answers) {
    const auto text = to_json(answer).dump();
    EXPECT_EQ(answer_from_json(json::parse(text)), answer) << text;
  }
}

// A round trip would still pass if both directions agreed on a wrong name or wrote enums as
// numbers, so this test states the literal text.
TEST(Protocol, WireFormNamesTypesAndEnumsByText) {
  const auto j = to_json(Call{"t", LoginWithCustomIdRequest{"title", "id", true}});
  EXPECT_EQ(j["request"]["type"], "LoginWithCustomIdRequest");
  EXPECT_EQ(j["request"]["custom_id"], "id");
  const auto entry = to_json(GetLeaderboardAnswer{
      std::vector<LeaderboardEntry>{{"", "P", 0, 1, {"P", "", LoginProvider::AndroidDevice}}}});
  EXPECT_EQ(entry["leaderboard"][0]["profile"]["origination"], "AndroidDevice");
  // No list at all is not an empty one.
  const auto none = to_json(GetLeaderboardAnswer{});
  // The service leaves the list unset for a statistic its title has never stored, and sends an
  // empty one for a page past the last entry, so null and [] must stay apart in both directions.
  EXPECT_TRUE(none["leaderboard"].is_null());
  EXPECT_EQ(answer_from_json(none), Answer(GetLeaderboardAnswer{}));
  const auto empty = to_json(GetLeaderboardAnswer{std::vector<LeaderboardEntry>{}});
  EXPECT_TRUE(empty["leaderboard"].is_array());
  EXPECT_EQ(answer_from_json(empty), Answer(GetLeaderboardAnswer{std::vector<LeaderboardEntry>{}}));
  EXPECT_EQ(to_json(Error{ErrorCode::UnknownTitle, "m"})["code"], "UnknownTitle");
}

TEST(Protocol, MissingFieldsTakeDefaults) {
  const auto call = call_from_json(
      json::parse(R"({"request":{"type":"GetLeaderboardRequest","statistic_name":"TotalScore"}})"));
  EXPECT_EQ(call.session_ticket, "");
  // The absent start position becomes 0 and the absent result count 100, while the statistic name
  // that was given is kept.
  EXPECT_EQ(call.request, Request(GetLeaderboardRequest{"TotalScore", 0, 100}));
}

// Each text is well-formed JSON, so json::parse succeeds and the exception has to come from the
// conversion. The cases go from a wrong outer shape through a missing or unknown type to fields of
// the wrong kind or range.
TEST(Protocol, MalformedMessagesAreRefused) {
  const char* bad[] = {
      R"([])",
      R"({"session_ticket":"t"})",
      R"({"request":{"custom_id":"x"}})",
      R"({"request":{"type":"DropTables"}})",
      R"({"request":{"type":"LoginWithCustomIdRequest","create_account":"yes"}})",
      R"({"request":{"type":"UpdateUserDataRequest","permission":"Secret"}})",
      R"({"session_ticket":7,"request":{"type":"GetUserDataRequest"}})",
      // Numbers that do not fit their field are refused, not cut or wrapped.
      R"({"request":{"type":"GetLeaderboardRequest","max_results":3000000000}})",
      R"({"request":{"type":"GetLeaderboardRequest","start_position":2.5}})",
      R"({"request":{"type":"UpdatePlayerStatisticsRequest",
                     "statistics":[{"statistic_name":"TotalScore","value":1e300}]}})",
      R"({"request":{"type":"UpdatePlayerStatisticsRequest",
                     "statistics":[{"statistic_name":"TotalScore","value":1,"version":-1}]}})",
  };
  for (const char* text : bad) {
    EXPECT_THROW(call_from_json(json::parse(text)), ProtocolError) << text;
  }
  // Answers are held to the same rules: an unknown code name, a score too large for its field and
  // a time too large for its field are refused, not replaced by a default.
  EXPECT_THROW(answer_from_json(json::parse(R"({"type":"Error","code":"Nope"})")), ProtocolError);
  EXPECT_THROW(answer_from_json(json::parse(
                   R"({"type":"GetLeaderboardAnswer","leaderboard":[{"stat_value":8.8e116}]})")),
               ProtocolError);
  EXPECT_THROW(answer_from_json(json::parse(
                   R"({"type":"GetUserDataAnswer","data":{"k":{"last_updated":1e30}}})")),
               ProtocolError);
}

TEST(Protocol, TextFormNamesTheTypeAndHidesTickets) {
  // The fields stand in alphabetical order, as nlohmann::json sorts object keys by default, so the
  // exact text can be compared.
  EXPECT_EQ(to_text(GetUserDataRequest{"P1", {}}),
            R"(GetUserDataRequest {"keys":[],"player_id":"P1"})");
  const auto login = to_text(LoginAnswer{"P1", false, "SECRET-TICKET"});
  // Matching the whole text shows that the ticket field is left out altogether, name included.
  EXPECT_EQ(login, R"(LoginAnswer {"newly_created":false,"player_id":"P1"})");
  // A text that is not UTF-8 still gives a text form rather than an exception.
  EXPECT_NO_THROW(to_text(UpdateUserTitleDisplayNameRequest{"\xFF"}));
}

TEST(Protocol, NamesRoundTrip) {
  // The loop alone would also pass if two providers had swapped names, so literal checks follow
  // it.
  for (auto provider :
       {LoginProvider::CustomId, LoginProvider::AndroidDevice, LoginProvider::IosDevice,
        LoginProvider::GameCenter, LoginProvider::GooglePlay}) {
    EXPECT_EQ(login_provider_from_name(login_provider_name(provider)), provider);
  }
  EXPECT_EQ(login_provider_name(LoginProvider::GooglePlay), "GooglePlay");
  EXPECT_EQ(login_provider_name(LoginProvider::GameCenter), "GameCenter");
  EXPECT_EQ(error_code_from_name("NotLoggedIn"), ErrorCode::NotLoggedIn);
  // An unknown name gives no value rather than an exception, which leaves the choice of a fallback
  // or a refusal to the caller.
  EXPECT_EQ(error_code_from_name("Nope"), std::nullopt);
}

}  // namespace
}  // namespace service
