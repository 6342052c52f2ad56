/*
 * Drives the client against an embedded back end with an in-memory database and a queue pumped by
 * hand, so each test decides when an answer is delivered. A call goes from the client to the back
 * end's worker, its answer is posted to the queue, and the handler runs inside pump. Tests look at
 * the state between these steps to pin down what is sent, what is answered and what the game has
 * been told.
 */
#include "sdk/backend/client.h"

#include <gtest/gtest.h>

#include "sdk/backend/embedded_backend.h"

namespace sdk::backend {
namespace {

class ClientTest : public ::testing::Test {
 protected:
  // Lets the worker finish, then runs one frame's worth of handlers.
  void next_frame() {
    // The wait comes first because the worker posts answers from its own thread; pumping earlier
    // could find the queue still empty.
    backend_.wait_idle();
    queue_.pump();
  }

  // The handler writes to a local variable, which works because next_frame delivers the answer
  // before this returns. If the login fails, the test is marked failed and an empty result comes
  // back.
  LoginResult log_in(const std::string& custom_id = "desk-1") {
    std::optional<LoginResult> result;
    client_.login_with_custom_id(
        {"creak", custom_id, true}, [&](const LoginResult& r) { result = r; }, fail_on_error());
    next_frame();
    EXPECT_TRUE(result.has_value());
    return result.value_or(LoginResult{});
  }

  // For calls that should succeed: an error fails the test and prints the full report.
  static ErrorHandler fail_on_error() {
    return [](const BackendError& e) { ADD_FAILURE() << e.report(); };
  }

  template <class R>
  static ResultHandler<R> fail_on_result() {
    return [](const R& r) { ADD_FAILURE() << "unexpected result " << r.text(); };
  }

  // The order of these members matters: they are destroyed from the last to the first. The back
  // end hands over its remaining answers while it shuts down, so the queue must still exist then,
  // and the client must go before both things it refers to.
  ManualQueue queue_;
  EmbeddedBackend backend_{service::Config{":memory:", {{"creak", {}}}, {}}};
  Client client_{backend_, queue_};
};

TEST_F(ClientTest, CallsBeforeLoginThrowAtOnce) {
  // The handlers are left empty, as the error must come as an exception and not through them.
  const std::function<void()> calls[] = {
      [&] { client_.update_user_title_display_name({"Ann"}, {}, {}); },
      [&] { client_.get_user_data({}, {}, {}); },
      [&] {
        client_.update_user_data({{{"GameData", "{}"}}, {}}, {}, {});
      },
      [&] {
        client_.update_player_statistics({{{"TotalScore", 1, 0}}}, {}, {});
      },
      [&] {
        client_.get_leaderboard({"TotalScore", 0, 100}, {}, {});
      },
  };
  for (const auto& call : calls) {
    try {
      call();
      // Reached only if the call did not throw.
      ADD_FAILURE() << "a call before login was sent";
    } catch (const BackendError& e) {
      EXPECT_STREQ(e.what(), "Must be logged in to call this method");
      EXPECT_EQ(e.message(), "Must be logged in to call this method");
      EXPECT_EQ(e.code(), ErrorCode::NotLoggedIn);
    }
  }
  // Gives the worker time to answer anything sent by mistake; the empty queue then shows that
  // nothing was.
  next_frame();
  EXPECT_EQ(queue_.pending(), 0u);
  EXPECT_FALSE(client_.logged_in());
}

TEST_F(ClientTest, LoginCountsOnlyOnceItsResultIsDelivered) {
  bool done = false;
  client_.login_with_custom_id(
      {"creak", "desk-1", true},
      [&](const LoginResult&) {
        done = true;
        // Already logged in inside the handler.
        EXPECT_NO_THROW(client_.get_leaderboard({"TotalScore"}, {}, {}));
      },
      fail_on_error());
  // Sending the login is not enough: the ticket is stored only when its answer is delivered.
  EXPECT_THROW(client_.get_user_data({}, {}, {}), BackendError);
  backend_.wait_idle();
  // The answer now waits in the queue, yet the client still counts as logged out until the pump.
  EXPECT_FALSE(done);
  EXPECT_FALSE(client_.logged_in());
  EXPECT_THROW(client_.get_user_data({}, {}, {}), BackendError);
  EXPECT_EQ(queue_.pump(), 1u);
  EXPECT_TRUE(done);
  EXPECT_TRUE(client_.logged_in());
}

TEST_F(ClientTest, HandlersRunOnlyWhenTheQueueIsPumped) {
  const auto login = log_in();
  EXPECT_TRUE(login.newly_created);
  EXPECT_EQ(client_.player_id(), login.player_id);

  // One call is meant to succeed and one to fail, to show that results and errors both wait for
  // the pump.
  int results = 0;
  client_.update_player_statistics(
      {{{"TotalScore", 5, 0}}}, [&](const UpdatePlayerStatisticsResult&) { ++results; },
      fail_on_error());
  int errors = 0;
  client_.update_user_title_display_name({""}, fail_on_result<UpdateDisplayNameResult>(),
                                         [&](const BackendError&) { ++errors; });
  EXPECT_EQ(results + errors, 0);
  backend_.wait_idle();
  EXPECT_EQ(results + errors, 0);  // answered, but not yet delivered
  EXPECT_EQ(queue_.pending(), 2u);
  queue_.pump();
  EXPECT_EQ(results, 1);
  EXPECT_EQ(errors, 1);
}

TEST_F(ClientTest, ResultsCarryWhatTheGameNeedsAndTheirRequest) {
  log_in();
  // These three are sent in one go and share a frame. That frame must pass before the reads below,
  // whose expected values come from these writes.
  client_.update_user_title_display_name({"Night Owl"}, {}, fail_on_error());
  client_.update_user_data({{{"GameData", R"({"TotalScores":40})"}}, {}}, {}, fail_on_error());
  client_.update_player_statistics({{{"TotalScore", 40, 0}}}, {}, fail_on_error());
  next_frame();

  // Kept in a variable so the request carried by the result can be compared with the one sent.
  const GetUserDataRequest data_request{"", {}};
  std::optional<GetUserDataResult> data;
  client_.get_user_data(
      data_request, [&](const GetUserDataResult& r) { data = r; }, fail_on_error());
  std::optional<GetLeaderboardResult> board;
  client_.get_leaderboard(
      {"TotalScore", 0, 100}, [&](const GetLeaderboardResult& r) { board = r; }, fail_on_error());
  next_frame();

  ASSERT_TRUE(data && board);
  EXPECT_EQ(data->data.at("GameData").value, R"({"TotalScores":40})");
  EXPECT_GT(data->data.at("GameData").last_updated.time_since_epoch().count(), 0);
  EXPECT_EQ(data->request, service::Request(data_request));
  EXPECT_EQ(data->request_text(), R"(GetUserDataRequest {"keys":[],"player_id":""})");

  ASSERT_TRUE(board->leaderboard.has_value());
  ASSERT_EQ(board->leaderboard->size(), 1u);
  const auto& entry = (*board->leaderboard)[0];
  EXPECT_EQ(entry.display_name, "Night Owl");
  EXPECT_EQ(entry.player_id, client_.player_id());
  // Positions count from zero, so the only player on the board is at 0.
  EXPECT_EQ(entry.position, 0);
  EXPECT_EQ(entry.stat_value, 40);
  EXPECT_EQ(service::login_provider_name(entry.profile.origination), "CustomId");
}

TEST_F(ClientTest, ServiceErrorsReachTheErrorHandlerWithAReport) {
  std::optional<BackendError> error;
  // The back end is configured with the title creak alone, so any other title is refused.
  client_.login_with_custom_id({"unknown-title", "desk-1", true}, fail_on_result<LoginResult>(),
                               [&](const BackendError& e) { error = e; });
  next_frame();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ErrorCode::UnknownTitle);
  EXPECT_EQ(error->code_name(), "UnknownTitle");
  // The report opens with the code name, a colon and the message; the request's text follows on
  // the next line.
  EXPECT_NE(error->report().find("UnknownTitle: " + error->message()), std::string::npos);
  EXPECT_NE(error->report().find("LoginWithCustomIdRequest"), std::string::npos) << error->report();
  EXPECT_FALSE(client_.logged_in());
}

TEST_F(ClientTest, FailedLaterLoginKeepsTheEarlierPlayer) {
  const auto first = log_in();
  bool failed = false;
  // With the last field false, an id that has never logged in is an error and no player is made
  // for it.
  client_.login_with_custom_id({"creak", "missing", false}, fail_on_result<LoginResult>(),
                               [&](const BackendError&) { failed = true; });
  next_frame();
  EXPECT_TRUE(failed);
  EXPECT_TRUE(client_.logged_in());
  // Only a successful answer writes to the login state, so the first player's id and ticket
  // survive the failure.
  EXPECT_EQ(client_.player_id(), first.player_id);
}

TEST_F(ClientTest, InjectedFaultsAndDelaysReachTheGameAsTheyWould) {
  log_in();
  // Fails one kind of request and returns nothing for the others, which then go to the real
  // service.
  backend_.set_fault([](const service::Request& request) -> std::optional<service::Error> {
    if (std::holds_alternative<service::UpdateUserDataRequest>(request)) {
      return service::Error{ErrorCode::ConnectionError, "no route to host"};
    }
    return std::nullopt;
  });
  backend_.set_latency(std::chrono::milliseconds(250));

  std::optional<BackendError> error;
  client_.update_user_data({{{"GameData", "{}"}}, {}}, fail_on_result<UpdateUserDataResult>(),
                           [&](const BackendError& e) { error = e; });
  bool stats = false;
  client_.update_player_statistics(
      {{{"TotalScore", 1, 0}}}, [&](const UpdatePlayerStatisticsResult&) { stats = true; },
      fail_on_error());
  // After 20 of the 250 milliseconds neither answer is due, so the pump finds nothing. The wait in
  // next_frame then lasts until both have been handed over.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(queue_.pump(), 0u);  // still on their way
  next_frame();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), ErrorCode::ConnectionError);
  EXPECT_EQ(error->message(), "no route to host");
  EXPECT_TRUE(stats);
}

TEST(ClientLifetime, AnswersForADestroyedClientAreDropped) {
  ManualQueue queue;
  EmbeddedBackend backend(service::Config{":memory:", {{"creak", {}}}, {}});
  // Both handlers set this, so a delivery of either kind would show. It is declared outside the
  // block, so it outlives the client.
  bool called = false;
  {
    Client client(backend, queue);
    client.login_with_custom_id(
        {"creak", "x", true}, [&](const LoginResult&) { called = true; },
        [&](const BackendError&) { called = true; });
  }
  // The answer is still made and posted; pumping runs the posted task, which finds the client's
  // state gone and calls nobody.
  backend.wait_idle();
  queue.pump();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace sdk::backend
