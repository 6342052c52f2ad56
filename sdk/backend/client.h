// The game back-end client that the game calls: logins, display name, user data, statistics and
// leaderboards. Every call is asynchronous; its result or error handler runs on the main thread
// from the MainThreadQueue, in a later frame. Calls other than logins throw at once while no
// player is logged in. Use from the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/backend/backend_error.h"
#include "sdk/backend/main_thread_queue.h"
#include "sdk/backend/transport.h"
#include "service/protocol.h"

namespace sdk::backend {

using service::GetLeaderboardRequest;
using service::GetUserDataRequest;
using service::LeaderboardEntry;
using service::login_provider_name;
using service::LoginProvider;
using service::LoginWithAndroidDeviceIdRequest;
using service::LoginWithCustomIdRequest;
using service::LoginWithGameCenterRequest;
using service::Permission;
using service::PlayerProfile;
using service::StatisticUpdate;
using service::UpdatePlayerStatisticsRequest;
using service::UpdateUserDataRequest;
using service::UpdateUserTitleDisplayNameRequest;
using service::UserDataRecord;

// An answer together with the request that produced it.
template <class Answer>
struct Result : Answer {
  service::Request request;
  std::string request_text() const { return service::to_text(request); }
  std::string text() const { return service::to_text(static_cast<const Answer&>(*this)); }
};

using LoginResult = Result<service::LoginAnswer>;
using UpdateDisplayNameResult = Result<service::UpdateUserTitleDisplayNameAnswer>;
using GetUserDataResult = Result<service::GetUserDataAnswer>;
using UpdateUserDataResult = Result<service::UpdateUserDataAnswer>;
using UpdatePlayerStatisticsResult = Result<service::UpdatePlayerStatisticsAnswer>;
using GetLeaderboardResult = Result<service::GetLeaderboardAnswer>;

template <class R>
using ResultHandler = std::function<void(const R&)>;
using ErrorHandler = std::function<void(const BackendError&)>;

class Client {
 public:
  // Both must outlive the client; the queue must also outlive the transport's calls in flight.
  Client(Transport& transport, MainThreadQueue& queue);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // Handlers of calls still in flight are dropped.
  ~Client();

  // A successful login makes its player the logged-in one before the result handler runs.
  void login_with_custom_id(const LoginWithCustomIdRequest& request,
                            ResultHandler<LoginResult> on_result, ErrorHandler on_error);
  void login_with_android_device_id(const LoginWithAndroidDeviceIdRequest& request,
                                    ResultHandler<LoginResult> on_result, ErrorHandler on_error);
  void login_with_game_center(const LoginWithGameCenterRequest& request,
                              ResultHandler<LoginResult> on_result, ErrorHandler on_error);

  // These throw BackendError with kMustBeLoggedIn while no player is logged in.
  void update_user_title_display_name(const UpdateUserTitleDisplayNameRequest& request,
                                      ResultHandler<UpdateDisplayNameResult> on_result,
                                      ErrorHandler on_error);
  void get_user_data(const GetUserDataRequest& request, ResultHandler<GetUserDataResult> on_result,
                     ErrorHandler on_error);
  void update_user_data(const UpdateUserDataRequest& request,
                        ResultHandler<UpdateUserDataResult> on_result, ErrorHandler on_error);
  void update_player_statistics(const UpdatePlayerStatisticsRequest& request,
                                ResultHandler<UpdatePlayerStatisticsResult> on_result,
                                ErrorHandler on_error);
  void get_leaderboard(const GetLeaderboardRequest& request,
                       ResultHandler<GetLeaderboardResult> on_result, ErrorHandler on_error);

  bool logged_in() const;
  // The logged-in player's back-end id; empty before the first successful login.
  const std::string& player_id() const;

 private:
  struct State;

  template <class Answer>
  void send(service::Request request, ResultHandler<Result<Answer>> on_result,
            ErrorHandler on_error);
  template <class Answer>
  static void deliver(State& state, service::Request request, service::Answer answer,
                      const ResultHandler<Result<Answer>>& on_result, const ErrorHandler& on_error);

  Transport& transport_;
  MainThreadQueue& queue_;
  std::shared_ptr<State> state_;  // answers hold it weakly, so they outlive the client safely
};

}  // namespace sdk::backend
