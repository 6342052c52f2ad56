// The online profile: restores the saved game-data record, logs in to the game back end, merges
// the back end's copy of the record by the larger-value rule, saves the record locally and to the
// back end, reports the "TotalScore" statistic, sends the display name and fetches the
// leaderboard for the leaderboard view.
//
// The manager lives in the main menu scene, but what it knows lasts for the whole run: when the
// registered manager is destroyed with its scene, a keeper in the persistent scene takes over its
// state and its registration, so PlayFabManager::Instance keeps working during levels. The next
// manager created with the menu takes the registration and the state back from the keeper and
// runs the start sequence again. Answers still in flight follow the registration across those
// hand-overs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "game/core/game_data.h"
#include "sdk/backend/client.h"

namespace game {

class PlayFabManager : public engine::Behaviour {
  struct KeeperTag {
    explicit KeeperTag() = default;
  };

 public:
  std::string TitleID;
  bool PC = false;
  bool Andriod = false;
  bool iOS = false;
  bool IsLogin = false;
  std::string DeviceId;
  std::string DeviceName;
  std::string OS;
  std::string _playFabUserIdentifier;
  sdk::backend::LoginWithCustomIdRequest customIDRequest;
  sdk::backend::LoginWithAndroidDeviceIdRequest AndriodDeviceRequest;
  sdk::backend::UpdateUserTitleDisplayNameRequest UpdateTitleNameRequest;
  static engine::Ref<PlayFabManager> Instance;
  engine::Ref<GameData> Gdata;

  PlayFabManager();
  // Only the hand-over makes keepers (the tag cannot be made outside this class).
  explicit PlayFabManager(KeeperTag);

  void awake() override;
  void start() override;
  void on_destroy() override;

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
  bool display_name_pending() const;
  // Whether the player chose a name before a login let it through: the back end's copy of the
  // record cannot know it, so the first record fetched afterwards does not replace it.
  bool chosen_name_unsaved() const;
  // True for the keeper that holds the profile while no menu is loaded.
  bool is_keeper() const { return keeper_; }

  static void describe(engine::TypeBuilder<PlayFabManager>& t);

 private:
  // What answers in flight reach: the manager that asked, or whoever took over from it.
  struct Session {
    engine::Ref<PlayFabManager> current;
    bool display_name_pending = false;
    bool chosen_name_unsaved = false;
  };

  // Runs `fn` on the session's current manager, if there is one, inside the engine's fault
  // boundary: how every answer and completion reaches a manager.
  static void on_current(const std::shared_ptr<Session>& session, const char* callback,
                         const std::function<void(PlayFabManager&)>& fn);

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
  // Takes the lasting state (and the session) of `from`; with `settings` also its scene fields.
  void take_over(PlayFabManager& from, bool settings);
  void hand_over_to_keeper();

  std::shared_ptr<Session> session_;
  bool keeper_ = false;
};

}  // namespace game
