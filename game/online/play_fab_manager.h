// The online profile: restores the saved game-data record, logs in to the game back end, merges
// the back end's copy of the record by the larger-value rule, saves the record locally and to the
// back end, reports the "TotalScore" statistic, sends the display name and fetches the
// leaderboard for the leaderboard view.
//
// What the profile knows lasts for the whole run: it is held by the world's OnlineProfile
// system, and the manager's lasting fields (IsLogin, the player id, the device texts, the
// requests) are views of it. The registered manager survives scene changes, so
// PlayFabManager::Instance keeps working during levels; the manager that comes with the next
// main menu takes the registration over and runs the start sequence again. Answers reach
// whichever manager is registered when they arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "game/core/game_data.h"
#include "game/online/online_profile.h"
#include "sdk/backend/client.h"

namespace game {

class PlayFabManager : public engine::Behaviour {
 public:
  // Binds to the profile of the world it is made in.
  PlayFabManager();

  std::string TitleID;
  bool PC = false;
  bool Andriod = false;
  bool iOS = false;
  bool& IsLogin;
  std::string& DeviceId;
  std::string& DeviceName;
  std::string& OS;
  std::string& _playFabUserIdentifier;
  sdk::backend::LoginWithCustomIdRequest& customIDRequest;
  sdk::backend::LoginWithAndroidDeviceIdRequest& AndriodDeviceRequest;
  sdk::backend::UpdateUserTitleDisplayNameRequest& UpdateTitleNameRequest;
  static engine::Ref<PlayFabManager> Instance;
  engine::Ref<GameData> Gdata;

  void awake() override;
  void start() override;

  // Saves the record locally and to the back end.
  void SendGameData();
  void SaveUserCustomDatatoServer(std::string key, std::string value);
  // Saves the record and sends Gdata.PlayerName as the display name. Asked before a login has
  // succeeded, the name is kept and sent as soon as one does.
  void UpdatePlayerDisplayName();
  // Reports one statistic; nothing while not logged in.
  void UpdatePlayerStat(std::string nameOfStat, std::int32_t value);
  // Fetches a leaderboard for the leaderboard view; nothing while not logged in.
  void GetLeaderboard(std::string stat);
  // Fetches the player's user data and merges the entry under `key`.
  void GetUserCustomData(std::string key);
  // Merges the locally stored record, if there is one.
  void GetSavedSettings();
  // Merges a record text into Gdata (for `key` "GameData"), then saves. Errors of the merge
  // itself are swallowed: the save runs regardless.
  void UpdateDataLocally(std::string json, std::string key);

  // Whether the back end has yet to take the player's display name (refused before a login, or
  // failed); the next successful login sends it.
  bool display_name_pending() const { return state_->display_name_pending; }
  // Whether the player chose a name before a login let it through: the back end's copy of the
  // record cannot know it, so the first record fetched afterwards does not replace it.
  bool chosen_name_unsaved() const { return state_->chosen_name_unsaved; }
  // The profile this manager shows.
  const std::shared_ptr<ProfileState>& profile_state() const { return state_; }

  static void describe(engine::TypeBuilder<PlayFabManager>& t);

 private:
  explicit PlayFabManager(std::shared_ptr<ProfileState> state);

  void log_in_with_custom_id();
  void log_in_with_android_device();
  void log_in_with_game_service();

  void OnCustomLoginSuccess(const sdk::backend::LoginResult& result);
  void OnCustomLoginFailure(const sdk::backend::BackendError& error);
  void OnDeviceLoginSuccess(const sdk::backend::LoginResult& result);
  void OnDeviceLoginFailure(const sdk::backend::BackendError& error);
  // The answers of a device login, for the back end's call: the Android device id and the game
  // service log in alike.
  sdk::backend::ResultHandler<sdk::backend::LoginResult> device_login_success() const;
  sdk::backend::ErrorHandler device_login_failure() const;
  void OnGameServiceAuthenticated(bool authenticated);
  void OnUserDataReceived(const sdk::backend::GetUserDataResult& result, const std::string& key);
  void OnLeaderboardReceived(const sdk::backend::GetLeaderboardResult& result,
                             const std::string& stat);

  void send_display_name();
  void send_pending_display_name();

  std::shared_ptr<ProfileState> state_;
};

}  // namespace game
