/*
 * Drives a Service with typed requests and checks the answers, with no network involved. A test
 * logs in first, since the session ticket in a LoginAnswer is what the later calls must carry,
 * then writes user data, names or scores and reads them back through other requests. The fixture's
 * helpers unwrap the Answer variant and turn an unexpected alternative into a test failure. Tests
 * that need other statistics rules or a database on disk build their own Service; the rest share
 * nothing, as each gets a new in-memory database.
 */
#include "service/service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace service {
namespace {

// GoogleTest makes a new fixture object for each TEST_F, so accounts, scores and sessions never
// carry over from one test to the next and ids such as "ann" can be reused freely.
class ServiceTest : public ::testing::Test {
 protected:
  // Static, so that it can initialise service_ and also serve a test that opens a second Service
  // on a file path.
  static Config config(std::string path = ":memory:") {
    // One title has a secret key and the other has none, which lets the key test cover both. No
    // server key, statistics rules or limits are given, so the defaults apply.
    return Config{std::move(path), {{"creak", SecretKey("s3cret")}, {"other", {}}}, {}};
  }

  // Returns the answer as T. An Error is recorded as a failure and a default T comes back, so the
  // test runs on and may report follow-up failures. An answer that holds some third type makes
  // std::get throw, which GoogleTest also reports as a failure.
  template <class T>
  static T expect(const Answer& answer) {
    if (const auto* error = std::get_if<Error>(&answer)) {
      ADD_FAILURE() << "error " << error_code_name(error->code) << ": " << error->message;
      return T{};
    }
    return std::get<T>(answer);
  }

  // The reverse of expect(): success is the failure here, and the whole answer is printed to show
  // what was accepted. The default Error returned then may make the caller's check of the code
  // fail too.
  static Error expect_error(const Answer& answer) {
    if (const auto* error = std::get_if<Error>(&answer)) return *error;
    ADD_FAILURE() << "expected an error, got " << to_text(answer);
    return Error{};
  }

  // Passes create as true, so the first login with an id makes the account and later ones return
  // to it, each with a new session. No client address is given, so the hourly account quota does
  // not count these logins.
  LoginAnswer login(const std::string& custom_id, const std::string& title = "creak") {
    return expect<LoginAnswer>(
        service_.handle({"", LoginWithCustomIdRequest{title, custom_id, true}}));
  }

  // Runs a request as the given player. Only the ticket identifies the caller, so who may belong
  // to either title.
  Answer call(const LoginAnswer& who, Request request) {
    return service_.handle({who.session_ticket, std::move(request)});
  }

  // The 0 is the statistic's version; StatisticUpdatesAreChecked shows that 1 is refused. Going
  // through expect() means a refused score fails the test here and not later as a puzzling
  // leaderboard.
  void post(const LoginAnswer& who, std::int32_t value, const std::string& stat = "TotalScore") {
    expect<UpdatePlayerStatisticsAnswer>(
        call(who, UpdatePlayerStatisticsRequest{{{stat, value, 0}}}));
  }

  // Folds an answer without a list into an empty vector, which suits tests that only look at
  // entries. A test that must tell the two apart has to call GetLeaderboardRequest itself.
  std::vector<LeaderboardEntry> board(const LoginAnswer& who, std::int32_t start = 0,
                                      std::int32_t max = 100,
                                      const std::string& stat = "TotalScore") {
    return expect<GetLeaderboardAnswer>(call(who, GetLeaderboardRequest{stat, start, max}))
        .leaderboard.value_or(std::vector<LeaderboardEntry>{});
  }

  // Reduces a board to its player ids in rank order, so one comparison checks both who is listed
  // and in what order.
  static std::vector<std::string> ids(const std::vector<LeaderboardEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.player_id);
    return out;
  }

  Service service_{config()};
};

TEST_F(ServiceTest, EachIdentityIsUniqueWithinItsTitle) {
  const auto first = login("desk-1");
  EXPECT_TRUE(first.newly_created);
  EXPECT_EQ(first.player_id.size(), 16u);

  const auto again = login("desk-1");
  EXPECT_FALSE(again.newly_created);
  EXPECT_EQ(again.player_id, first.player_id);
  // A second login opens another session and does not hand back the first one's ticket.
  EXPECT_NE(again.session_ticket, first.session_ticket);

  // The same text is another identity in another title or under another provider.
  EXPECT_NE(login("desk-1", "other").player_id, first.player_id);
  const auto device = expect<LoginAnswer>(service_.handle(
      {"", LoginWithAndroidDeviceIdRequest{"creak", "desk-1", "Pixel", "Android 14", true}}));
  EXPECT_TRUE(device.newly_created);
  EXPECT_NE(device.player_id, first.player_id);
  const auto game_center = expect<LoginAnswer>(
      service_.handle({"", LoginWithGameCenterRequest{"creak", "desk-1", true}}));
  EXPECT_NE(game_center.player_id, first.player_id);
  EXPECT_NE(game_center.player_id, device.player_id);
}

TEST_F(ServiceTest, LoginWithoutCreateFindsOnlyExistingAccounts) {
  // All three providers are asked for the same unused id with create off, so a provider that
  // ignored the flag would answer with a new account instead of an error.
  const Request requests[] = {
      LoginWithCustomIdRequest{"creak", "nobody", false},
      LoginWithAndroidDeviceIdRequest{"creak", "nobody", "Pixel", "Android 14", false},
      LoginWithGameCenterRequest{"creak", "nobody", false},
  };
  for (const auto& request : requests) {
    EXPECT_EQ(expect_error(service_.handle({"", request})).code, ErrorCode::AccountNotFound)
        << to_text(request);
  }
  const auto made = login("somebody");
  const auto found = expect<LoginAnswer>(
      service_.handle({"", LoginWithCustomIdRequest{"creak", "somebody", false}}));
  EXPECT_EQ(found.player_id, made.player_id);
  EXPECT_FALSE(found.newly_created);
}

TEST_F(ServiceTest, RequestForUnknownTitleIsRefused) {
  // Create is on in each request, so only the title can be at fault. "CREAK" shows that title ids
  // are compared with case, and the empty id is treated like any other unknown one.
  const Request requests[] = {
      LoginWithCustomIdRequest{"nope", "a", true},
      LoginWithCustomIdRequest{"", "a", true},
      LoginWithAndroidDeviceIdRequest{"nope", "a", "Pixel", "Android", true},
      LoginWithGameCenterRequest{"CREAK", "a", true},
  };
  for (const auto& request : requests) {
    EXPECT_EQ(expect_error(service_.handle({"", request})).code, ErrorCode::UnknownTitle)
        << to_text(request);
  }
  EXPECT_TRUE(service_.knows_title("creak"));
  EXPECT_FALSE(service_.knows_title("nope"));
}

TEST_F(ServiceTest, OriginationIsTheProviderThatCreatedTheAccount) {
  const auto custom = login("c");
  const auto android = expect<LoginAnswer>(service_.handle(
      {"", LoginWithAndroidDeviceIdRequest{"creak", "d", "Pixel 7", "Android 14", true}}));
  const auto game_center =
      expect<LoginAnswer>(service_.handle({"", LoginWithGameCenterRequest{"creak", "g", true}}));
  // The scores 3, 2 and 1 fix the board order, so entries 0, 1 and 2 below are known to be the
  // custom, Android and Game Center accounts.
  post(custom, 3);
  post(android, 2);
  post(game_center, 1);

  const auto entries = board(custom);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].profile.origination, LoginProvider::CustomId);
  EXPECT_EQ(entries[1].profile.origination, LoginProvider::AndroidDevice);
  EXPECT_EQ(entries[2].profile.origination, LoginProvider::GameCenter);
  EXPECT_EQ(entries[2].profile.player_id, game_center.player_id);
}

TEST_F(ServiceTest, CallsWithoutAValidSessionAreRefused) {
  // One request of each kind that needs a session. They are tried with no ticket and with text the
  // service never signed, and both must give the same error code.
  const Request requests[] = {
      UpdateUserTitleDisplayNameRequest{"Ann"},
      GetUserDataRequest{},
      UpdateUserDataRequest{{{"GameData", "{}"}}, {}},
      UpdatePlayerStatisticsRequest{{{"S", 1}}},
      GetLeaderboardRequest{"S", 0, 10},
  };
  for (const auto& request : requests) {
    for (const char* ticket : {"", "forged-ticket"}) {
      EXPECT_EQ(expect_error(service_.handle({ticket, request})).code, ErrorCode::NotLoggedIn)
          << to_text(request);
    }
  }
}

TEST_F(ServiceTest, DisplayNameRules) {
  const auto ann = login("ann");
  struct Case {
    std::string name;
    bool accepted;
  };
  std::string umlauts;
  // Adds the two UTF-8 bytes of one u-umlaut, 25 times. The name reaches the limit of 25 only if
  // characters are counted; a byte count would see 50 and refuse it.
  for (int i = 0; i < 25; ++i) umlauts += "\xC3\xBC";
  // Order matters: "Night Owl" is the last accepted name, and the refused ones after it must leave
  // it in place for the leaderboard check at the end. Adding "x" to the umlauts makes 26
  // characters. The bytes C2 9B are valid UTF-8 for a control character above the ASCII range,
  // while FF can never occur in UTF-8.
  const Case cases[] = {
      {"A", true},
      {std::string(25, 'x'), true},
      {umlauts, true},  // 25 characters, 50 bytes
      {"Night Owl", true},
      {"", false},
      {std::string(26, 'x'), false},
      {umlauts + "x", false},
      {"tab\tname", false},
      {"bell\x07", false},
      {"c1\xC2\x9B", false},
      {"bad\xFF", false},
  };
  for (const auto& c : cases) {
    const auto answer = call(ann, UpdateUserTitleDisplayNameRequest{c.name});
    if (c.accepted) {
      EXPECT_EQ(expect<UpdateUserTitleDisplayNameAnswer>(answer).display_name, c.name);
    } else {
      const auto error = expect_error(answer);
      EXPECT_EQ(error.code, ErrorCode::InvalidDisplayName) << c.name;
      EXPECT_NE(error.message.find("Display name"), std::string::npos) << error.message;
    }
  }
  // A player appears on a board only after reporting a score, so one is posted to make the stored
  // name visible.
  post(ann, 1);
  EXPECT_EQ(board(ann).at(0).display_name, "Night Owl");
  EXPECT_EQ(board(ann).at(0).profile.display_name, "Night Owl");
}

TEST_F(ServiceTest, UserDataIsStoredReadAndRemoved) {
  const auto ann = login("ann");
  const auto before = std::chrono::system_clock::now();
  expect<UpdateUserDataAnswer>(
      call(ann, UpdateUserDataRequest{
                    {{"GameData", R"({"LevelCompleted":5})"}, {"Extra", "x"}, {"Old", "y"}}, {}}));
  const auto after = std::chrono::system_clock::now();

  // A request with no keys asks for all entries, and one with no player id means the caller.
  auto all = expect<GetUserDataAnswer>(call(ann, GetUserDataRequest{}));
  EXPECT_EQ(all.player_id, ann.player_id);
  ASSERT_EQ(all.data.size(), 3u);
  const auto& record = all.data.at("GameData");
  EXPECT_EQ(record.value, R"({"LevelCompleted":5})");
  // The lower bound is rounded down because a time kept in whole milliseconds can fall just before
  // the moment it was taken: 10.0007 s becomes 10.000 s. The upper bound needs no rounding, as
  // cutting digits off only makes the stored time earlier.
  EXPECT_GE(record.last_updated, std::chrono::floor<std::chrono::milliseconds>(before));
  EXPECT_LE(record.last_updated, after);

  // A key that is not stored is left out of the answer and is no error.
  const auto listed =
      expect<GetUserDataAnswer>(call(ann, GetUserDataRequest{"", {"Extra", "Missing"}}));
  ASSERT_EQ(listed.data.size(), 1u);
  EXPECT_EQ(listed.data.at("Extra").value, "x");

  // One update may both set and remove, and removing a key that was never set succeeds. Entries it
  // does not name, here GameData, stay as they were.
  expect<UpdateUserDataAnswer>(
      call(ann, UpdateUserDataRequest{{{"Extra", "z"}}, {"Old", "NeverSet"}}));
  // Naming one's own player id gives the same full view as leaving it empty.
  all = expect<GetUserDataAnswer>(call(ann, GetUserDataRequest{ann.player_id, {}}));
  EXPECT_EQ(all.data.size(), 2u);
  EXPECT_EQ(all.data.at("Extra").value, "z");
  EXPECT_FALSE(all.data.contains("Old"));
}

TEST_F(ServiceTest, OtherPlayersSeeOnlyPublicData) {
  const auto ann = login("ann");
  const auto bob = login("bob");
  // No permission is given here, so the entry takes the default, which the checks below show to be
  // private.
  expect<UpdateUserDataAnswer>(call(ann, UpdateUserDataRequest{{{"GameData", "secret"}}, {}}));
  expect<UpdateUserDataAnswer>(
      call(ann, UpdateUserDataRequest{{{"Badge", "gold"}}, {}, Permission::Public}));

  const auto seen = expect<GetUserDataAnswer>(call(bob, GetUserDataRequest{ann.player_id, {}}));
  EXPECT_EQ(seen.player_id, ann.player_id);
  ASSERT_EQ(seen.data.size(), 1u);
  EXPECT_EQ(seen.data.at("Badge").permission, Permission::Public);
  // Asking for a private key by name gives an empty answer, just as for a key that does not exist,
  // so the reader cannot tell the two cases apart.
  EXPECT_TRUE(expect<GetUserDataAnswer>(call(bob, GetUserDataRequest{ann.player_id, {"GameData"}}))
                  .data.empty());

  EXPECT_EQ(expect_error(call(bob, GetUserDataRequest{"FFFFFFFFFFFFFFFF", {}})).code,
            ErrorCode::AccountNotFound);
  // Players of another title are out of reach as well.
  const auto stranger = login("ann", "other");
  // The account exists but belongs to the other title, and the error is the same as for an id
  // nobody has.
  EXPECT_EQ(expect_error(call(stranger, GetUserDataRequest{ann.player_id, {}})).code,
            ErrorCode::AccountNotFound);
}

TEST_F(ServiceTest, UserDataLimitsAreRefusedWithClearErrors) {
  const auto ann = login("ann");
  // The fixture's service runs on default limits, so a default Limits holds the same bounds. The
  // numbers in the expected messages are written out, though, and must be changed along with the
  // defaults.
  const Limits limits;
  std::map<std::string, std::string> too_many;
  // The <= is deliberate: it makes 11 entries against a limit of 10, one too many.
  for (std::size_t i = 0; i <= limits.max_user_data_entries_per_request; ++i) {
    too_many["k" + std::to_string(i)] = "v";
  }
  struct Case {
    const char* name;
    UpdateUserDataRequest request;
    ErrorCode code;
    const char* message_part;
  };
  // Each case breaks a single rule, so the code and message can only come from that rule. Sizes
  // over a limit give LimitExceeded, malformed content gives InvalidRequest. Keys to be removed
  // are held to the same length as keys to be set.
  const Case cases[] = {
      {"key too long",
       {{{std::string(limits.max_user_data_key_length + 1, 'k'), "v"}}, {}},
       ErrorCode::LimitExceeded,
       "at most 64"},
      {"removed key too long",
       {{}, {std::string(limits.max_user_data_key_length + 1, 'k')}},
       ErrorCode::LimitExceeded,
       "at most 64"},
      {"value too large",
       {{{"GameData", std::string(limits.max_user_data_value_bytes + 1, 'v')}}, {}},
       ErrorCode::LimitExceeded,
       "at most 65536"},
      {"too many keys", {too_many, {}}, ErrorCode::LimitExceeded, "at most 10 keys"},
      {"empty key", {{{"", "v"}}, {}}, ErrorCode::InvalidRequest, "User data key"},
      {"control character in key", {{{"a\nb", "v"}}, {}}, ErrorCode::InvalidRequest, "control"},
      {"value not UTF-8", {{{"GameData", "\xC3"}}, {}}, ErrorCode::InvalidRequest, "UTF-8"},
      {"set and removed", {{{"A", "v"}}, {"A"}}, ErrorCode::InvalidRequest, "both"},
  };
  for (const auto& c : cases) {
    const auto error = expect_error(call(ann, c.request));
    EXPECT_EQ(error.code, c.code) << c.name;
    EXPECT_NE(error.message.find(c.message_part), std::string::npos)
        << c.name << ": " << error.message;
  }
  // A refused update stores none of its entries.
  EXPECT_TRUE(expect<GetUserDataAnswer>(call(ann, GetUserDataRequest{})).data.empty());

  // Key and value are exactly at their limits, 64 and 65536 bytes, and must be accepted; together
  // with the refused sizes above, this pins the bounds to the byte.
  const std::string largest(limits.max_user_data_value_bytes, 'v');
  expect<UpdateUserDataAnswer>(call(
      ann,
      UpdateUserDataRequest{{{std::string(limits.max_user_data_key_length, 'k'), largest}}, {}}));
}

TEST_F(ServiceTest, StatisticUpdatesAreChecked) {
  const auto ann = login("ann");
  struct Case {
    const char* name;
    UpdatePlayerStatisticsRequest request;
    ErrorCode code;
  };
  // The first request holds no updates at all. A name of 51 characters is over the limit of 50 yet
  // counts as InvalidRequest, unlike a long user data key; only the number of updates, 11 against
  // 10, gives LimitExceeded.
  const Case cases[] = {
      {"empty", {}, ErrorCode::InvalidRequest},
      {"version 1", {{{"TotalScore", 5, 1}}}, ErrorCode::InvalidRequest},
      {"no name", {{{"", 5, 0}}}, ErrorCode::InvalidRequest},
      {"name too long", {{{std::string(51, 's'), 5, 0}}}, ErrorCode::InvalidRequest},
      {"too many", {std::vector<StatisticUpdate>(11, {"S", 1, 0})}, ErrorCode::LimitExceeded},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expect_error(call(ann, c.request)).code, c.code) << c.name;
  }
  EXPECT_TRUE(board(ann).empty());
}

TEST_F(ServiceTest, LeaderboardIsOrderedHighestFirstWithStableTies) {
  const auto a = login("a"), b = login("b"), c = login("c"), d = login("d");
  // b reports 90 before c does, which is what puts b first among the two equals.
  post(a, 40);
  post(b, 90);
  post(c, 90);
  post(d, 10);
  EXPECT_EQ(ids(board(a)), (std::vector{b.player_id, c.player_id, a.player_id, d.player_id}));

  // Reporting the same value again keeps a player's place among equals.
  post(b, 90);
  EXPECT_EQ(ids(board(a)).at(0), b.player_id);

  // Reaching a value later puts a player behind those who reached it first.
  post(b, 80);
  // Dropping to 80 gave up b's place, so this 90 counts as reached after c's and b now comes
  // second. The earlier repeat of 90 changed nothing and so kept the place.
  post(b, 90);
  EXPECT_EQ(ids(board(a)), (std::vector{c.player_id, b.player_id, a.player_id, d.player_id}));

  const auto entries = board(a);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Positions start at zero and are not shared: b and c both have 90 but stand at 1 and 0.
    EXPECT_EQ(entries[i].position, static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(entries[0].stat_value, 90);
  EXPECT_EQ(entries[3].stat_value, 10);
}

TEST_F(ServiceTest, LeaderboardPagesFromAStartPosition) {
  std::vector<LoginAnswer> players;
  for (int i = 0; i < 150; ++i) {
    players.push_back(login("p" + std::to_string(i)));
    // Odd players score i and even ones -i, so the values are distinct and login order differs
    // from rank. The 75 odd scores run from 149 down to 1 at positions 0 to 74, then 0 stands at
    // 75 and -148 comes last at 149.
    post(players.back(), i % 2 ? i : -i);
  }
  const auto& me = players.front();
  const auto top = board(me);
  ASSERT_EQ(top.size(), 100u);
  EXPECT_EQ(top.front().stat_value, 149);
  for (std::size_t i = 1; i < top.size(); ++i) EXPECT_GE(top[i - 1].stat_value, top[i].stat_value);

  // Asks for 100 entries where only 50 remain, so the page is short. Positions count from the top
  // of the whole board, not from the start of the page.
  const auto rest = board(me, 100, 100);
  ASSERT_EQ(rest.size(), 50u);
  EXPECT_EQ(rest.front().position, 100);
  EXPECT_EQ(rest.back().position, 149);
  EXPECT_EQ(rest.back().stat_value, -148);

  const auto page = board(me, 10, 5);
  ASSERT_EQ(page.size(), 5u);
  EXPECT_EQ(page.front().player_id, top[10].player_id);
  EXPECT_EQ(page.front().position, 10);
  // Start 150 is one past the last position, which is a valid request with nothing to list.
  EXPECT_TRUE(board(me, 150, 10).empty());

  // One step outside each bound: a page above kMaxLeaderboardResults, an empty page and a negative
  // start. These are refused and not trimmed to fit.
  for (auto [start, max] : {std::pair{0, 101}, {0, 0}, {-1, 10}}) {
    EXPECT_EQ(expect_error(call(me, GetLeaderboardRequest{"TotalScore", start, max})).code,
              ErrorCode::InvalidRequest)
        << start << " " << max;
  }
}

TEST_F(ServiceTest, LeaderboardsAreKeptPerStatisticAndTitle) {
  const auto ann = login("ann"), bob = login("bob"), far = login("far", "other");
  post(ann, 5);
  post(bob, 7, "Kills");
  post(far, 9);
  EXPECT_EQ(ids(board(ann)), std::vector{ann.player_id});
  EXPECT_EQ(ids(board(ann, 0, 100, "Kills")), std::vector{bob.player_id});
  EXPECT_EQ(ids(board(far)), std::vector{far.player_id});
  EXPECT_TRUE(board(ann, 0, 100, "NeverPosted").empty());

  // The two ends of the 32-bit range must be stored and ordered unchanged. Negating the smallest
  // value to sort in reverse, for instance, would overflow in 32 bits. This also replaces ann's 5,
  // since the statistic keeps the last value.
  post(ann, std::numeric_limits<std::int32_t>::min());
  post(bob, std::numeric_limits<std::int32_t>::max());
  const auto entries = board(ann);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].stat_value, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(entries[1].stat_value, std::numeric_limits<std::int32_t>::min());
}

TEST_F(ServiceTest, AStatisticNoOneHasPostedAnswersWithNoListAtAll) {
  const auto ann = login("ann");
  // Skips board(), which would hide the difference between no list and an empty one.
  const auto none =
      expect<GetLeaderboardAnswer>(call(ann, GetLeaderboardRequest{"NeverPosted", 0, 100}));
  EXPECT_FALSE(none.leaderboard.has_value());
  post(ann, 3);
  const auto some =
      expect<GetLeaderboardAnswer>(call(ann, GetLeaderboardRequest{"TotalScore", 100, 10}));
  ASSERT_TRUE(some.leaderboard.has_value());  // a page past the end is an empty list
  EXPECT_TRUE(some.leaderboard->empty());
}

TEST(ServiceAggregation, AStatisticKeepsTheLastOrTheLargestValueAsItsTitleSays) {
  // Only "TotalScore" of "creak" is set to keep the largest value. The same statistic in "other"
  // and a second one in "creak" show that the rule is looked up by title and by name.
  Service service(
      Config{":memory:", {{"creak", {}, {{"TotalScore", Aggregation::Max}}}, {"other", {}}}, {}});
  auto login = [&](const std::string& title) {
    return std::get<LoginAnswer>(
        service.handle({"", LoginWithCustomIdRequest{title, "ann", true}}));
  };
  // Sends the reports in order and returns what the board then shows. Entry 0 is the right one
  // only because each title has a single player here.
  auto value_after = [&](const LoginAnswer& who, const std::string& stat,
                         std::vector<std::int32_t> reports) {
    for (std::int32_t v : reports)
      EXPECT_TRUE(std::holds_alternative<UpdatePlayerStatisticsAnswer>(
          service.handle({who.session_ticket, UpdatePlayerStatisticsRequest{{{stat, v, 0}}}})));
    auto answer = std::get<GetLeaderboardAnswer>(
        service.handle({who.session_ticket, GetLeaderboardRequest{stat, 0, 100}}));
    return answer.leaderboard.value().at(0).stat_value;
  };
  // Both log in as "ann", but in separate titles, so these are two players with scores of their
  // own.
  const auto creak = login("creak"), other = login("other");
  struct Case {
    const LoginAnswer& who;
    const char* stat;
    std::vector<std::int32_t> reports;
    std::int32_t kept;
  };
  // The cases share one database and build on each other. The second starts from the 100 kept by
  // the first, rises to 150 and stays there when 120 arrives.
  const Case cases[] = {
      {creak, "TotalScore", {100, 0}, 100},  // a stale report never lowers the best
      {creak, "TotalScore", {150, 120}, 150},
      {creak, "Kills", {100, 0}, 0},         // any other statistic keeps the last
      {other, "TotalScore", {100, 40}, 40},  // and so does another title's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stat);
    EXPECT_EQ(value_after(c.who, c.stat, c.reports), c.kept);
  }
}

TEST_F(ServiceTest, OldestSessionOfAPlayerLapses) {
  const auto first = login("ann");
  // Seven more logins bring the player to the limit of 8 sessions, so the first ticket still works
  // on the next line. The ninth login below is the one that pushes it out.
  for (std::size_t i = 0; i < Limits{}.max_sessions_per_player - 1; ++i) login("ann");
  EXPECT_FALSE(std::holds_alternative<Error>(call(first, GetUserDataRequest{})));
  const auto latest = login("ann");
  EXPECT_EQ(expect_error(call(first, GetUserDataRequest{})).code, ErrorCode::NotLoggedIn);
  EXPECT_FALSE(std::holds_alternative<Error>(call(latest, GetUserDataRequest{})));
}

TEST_F(ServiceTest, SecretKeyIsCheckedPerTitle) {
  EXPECT_TRUE(service_.check_secret_key("creak", "s3cret"));
  // Differs from the right key only in the case of its last letter.
  EXPECT_FALSE(service_.check_secret_key("creak", "s3creT"));
  EXPECT_FALSE(service_.check_secret_key("creak", ""));
  EXPECT_FALSE(service_.check_secret_key("other", ""));  // no key set: nothing matches
  EXPECT_FALSE(service_.check_secret_key("nope", "s3cret"));
}

TEST_F(ServiceTest, ConfigurationMistakesAreRefused) {
  // A title without an id, then two titles with the same id. The constructor throws for these,
  // whereas failures in handle() come back as an Error.
  EXPECT_THROW(Service(Config{":memory:", {{"", {}}}, {}}), std::invalid_argument);
  EXPECT_THROW(Service(Config{":memory:", {{"t", {}}, {"t", {}}}, {}}), std::invalid_argument);
}

TEST_F(ServiceTest, AccountsAndDataOutliveTheProcess) {
  // mkdtemp() writes the chosen name over the Xs, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/creak_service_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string path = dir / "backend.sqlite";
  std::string player_id;
  std::string old_ticket;
  {
    // Lives in its own block so that the database is closed before the second Service opens the
    // same file.
    Service service(config(path));
    const auto ann =
        expect<LoginAnswer>(service.handle({"", LoginWithCustomIdRequest{"creak", "ann", true}}));
    player_id = ann.player_id;
    old_ticket = ann.session_ticket;
    expect<UpdateUserDataAnswer>(
        service.handle({ann.session_ticket, UpdateUserDataRequest{{{"GameData", "{}"}}, {}}}));
  }
  {
    Service service(config(path));
    // The configuration has no server key, so the new Service signs with a different key and
    // refuses the old ticket even though the session's account is still in the file.
    EXPECT_EQ(expect_error(service.handle({old_ticket, GetUserDataRequest{}})).code,
              ErrorCode::NotLoggedIn);
    // Create is off, so this succeeds only if the account is found in the file. That works without
    // a server key because the key for hashing identifiers is kept in the database itself.
    const auto ann =
        expect<LoginAnswer>(service.handle({"", LoginWithCustomIdRequest{"creak", "ann", false}}));
    EXPECT_EQ(ann.player_id, player_id);
    const auto data =
        expect<GetUserDataAnswer>(service.handle({ann.session_ticket, GetUserDataRequest{}}));
    EXPECT_EQ(data.data.at("GameData").value, "{}");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace service
