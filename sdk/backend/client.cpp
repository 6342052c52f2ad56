// An answer crosses two threads: the transport hands it over on its own thread, the client posts
// it to the main thread, and only there does it touch the login state or call a handler.
#include "sdk/backend/client.h"

#include <type_traits>
#include <utility>

namespace sdk::backend {

// An empty ticket is what marks nobody as logged in. Both fields are written together, in deliver,
// and only by a successful login.
struct Client::State {
  std::string session_ticket;
  std::string player_id;
};

Client::Client(Transport& transport, MainThreadQueue& queue)
    : transport_(transport), queue_(queue), state_(std::make_shared<State>()) {}

// Lets go of the state, so a handler that is still queued finds its weak pointer expired and does
// nothing.
Client::~Client() = default;

// Answer is the alternative that counts as success for this call; deliver treats whatever else
// comes back as an error.
template <class Answer>
void Client::send(service::Request request, ResultHandler<Result<Answer>> on_result,
                  ErrorHandler on_error) {
  const bool login = service::is_login(request);
  // Thrown to the caller before anything reaches the transport, so neither handler runs for such a
  // call.
  if (!login && state_->session_ticket.empty()) {
    throw BackendError(service::Error{ErrorCode::NotLoggedIn, std::string(kMustBeLoggedIn)},
                       request);
  }
  // The request is copied here because the handlers below take the original for the result or the
  // report. The ticket is copied too, so a login that completes later does not alter calls already
  // sent. A login goes out without a ticket even when a player is logged in.
  service::Call call{login ? std::string() : state_->session_ticket, request};
  auto handlers = [state = std::weak_ptr<State>(state_), request = std::move(request),
                   on_result = std::move(on_result),
                   on_error = std::move(on_error)](service::Answer answer) mutable {
    // The lock is taken on the main thread and held until deliver returns, so the state stays
    // valid even if a handler destroys the client.
    if (const auto alive = state.lock()) {
      deliver<Answer>(*alive, std::move(request), std::move(answer), on_result, on_error);
    }
  };
  // Captures the queue and not the client, which may be gone by the time the transport answers.
  transport_.send(std::move(call), [queue = &queue_, handlers = std::move(handlers)](
                                       service::Answer answer) mutable {
    queue->post([handlers = std::move(handlers), answer = std::move(answer)]() mutable {
      handlers(std::move(answer));
    });
  });
}

// Static, so that it depends on the state alone and not on a living client.
template <class Answer>
void Client::deliver(State& state, service::Request request, service::Answer answer,
                     const ResultHandler<Result<Answer>>& on_result, const ErrorHandler& on_error) {
  if (auto* expected = std::get_if<Answer>(&answer)) {
    // Stored before the handler runs, so the handler can already make calls that need a login. The
    // strings are copied, since the result still has to carry them.
    if constexpr (std::is_same_v<Answer, service::LoginAnswer>) {
      state.session_ticket = expected->session_ticket;
      state.player_id = expected->player_id;
    }
    // An empty handler is allowed; a login without one still takes effect.
    if (on_result) on_result(Result<Answer>{std::move(*expected), std::move(request)});
    return;
  }
  const auto* error = std::get_if<service::Error>(&answer);
  // Covers an answer that is neither the expected type nor an error, so the caller's error handler
  // still hears of it.
  const service::Error mismatch{ErrorCode::InternalError,
                                "The back end answered with " + service::to_text(answer)};
  if (on_error) on_error(BackendError(error ? *error : mismatch, request));
}

// The three logins share one answer type, so deliver records the player the same way whichever is
// used.
void Client::login_with_custom_id(const LoginWithCustomIdRequest& request,
                                  ResultHandler<LoginResult> on_result, ErrorHandler on_error) {
  send<service::LoginAnswer>(request, std::move(on_result), std::move(on_error));
}

void Client::login_with_android_device_id(const LoginWithAndroidDeviceIdRequest& request,
                                          ResultHandler<LoginResult> on_result,
                                          ErrorHandler on_error) {
  send<service::LoginAnswer>(request, std::move(on_result), std::move(on_error));
}

void Client::login_with_game_center(const LoginWithGameCenterRequest& request,
                                    ResultHandler<LoginResult> on_result, ErrorHandler on_error) {
  send<service::LoginAnswer>(request, std::move(on_result), std::move(on_error));
}

void Client::update_user_title_display_name(const UpdateUserTitleDisplayNameRequest& request,
                                            ResultHandler<UpdateDisplayNameResult> on_result,
                                            ErrorHandler on_error) {
  send<service::UpdateUserTitleDisplayNameAnswer>(request, std::move(on_result),
                                                  std::move(on_error));
}

void Client::get_user_data(const GetUserDataRequest& request,
                           ResultHandler<GetUserDataResult> on_result, ErrorHandler on_error) {
  send<service::GetUserDataAnswer>(request, std::move(on_result), std::move(on_error));
}

void Client::update_user_data(const UpdateUserDataRequest& request,
                              ResultHandler<UpdateUserDataResult> on_result,
                              ErrorHandler on_error) {
  send<service::UpdateUserDataAnswer>(request, std::move(on_result), std::move(on_error));
}

void Client::update_player_statistics(const UpdatePlayerStatisticsRequest& request,
                                      ResultHandler<UpdatePlayerStatisticsResult> on_result,
                                      ErrorHandler on_error) {
  send<service::UpdatePlayerStatisticsAnswer>(request, std::move(on_result), std::move(on_error));
}

void Client::get_leaderboard(const GetLeaderboardRequest& request,
                             ResultHandler<GetLeaderboardResult> on_result, ErrorHandler on_error) {
  send<service::GetLeaderboardAnswer>(request, std::move(on_result), std::move(on_error));
}

bool Client::logged_in() const { return !state_->session_ticket.empty(); }

// The reference is to the stored string itself: a later successful login changes its text, so copy
// it to keep the old id.
const std::string& Client::player_id() const { return state_->player_id; }

}  // namespace sdk::backend
