// Every back-end answer is delivered to the manager bound to the profile rather than to the one
// that asked, so a login still in flight when the next menu's manager takes over lands on it.
// Each call has one error handler: it hears the back end's error in a later frame, or the
// refusal of a call made before any login (and a missing back end) before the call returns.
#include "game/online/play_fab_manager.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/settings/settings_store.h"
#include "game/online/leaderboard_manager.h"
#include "game/online/main_menu_link.h"
#include "game/online/online_services.h"
#include "game/online/player_data.h"
#include "game/online/saved_record.h"

namespace game {

namespace {

namespace log = engine::log;
using sdk::backend::BackendError;

const std::string kGameData = to_string(PlayFabStats::GameData);
const std::string kTotalScore = to_string(PlayFabStats::TotalScore);

bool player_has_chosen_name() { return engine::settings().get_int("SetPlayerName", 0) == 1; }

// While a merge hands a record's name to the menu (see ProfileState::merging_name).
class MergingName {
 public:
  explicit MergingName(ProfileState& state) : state_(state) { ++state_.merging_name; }
  ~MergingName() { --state_.merging_name; }
  MergingName(const MergingName&) = delete;
  MergingName& operator=(const MergingName&) = delete;

 private:
  ProfileState& state_;
};

using Failure = std::function<void(const BackendError& error, bool at_once)>;

// Makes one back-end call (not a login) whose errors all reach `failed`: an error the back end
// answers with, in a later frame, or a call refused before it was sent, at once.
template <class Send>
void call_back_end(Send&& send, const Failure& failed) {
  try {
    send(backend_client(), [failed](const BackendError& e) { failed(e, false); });
  } catch (const BackendError& e) {
    failed(e, true);
  }
}

// Runs `fn` on the manager bound to the profile, if there is one, inside the engine's fault
// boundary: how every answer and completion reaches a manager.
void on_bound(const std::shared_ptr<ProfileState>& state, const char* callback,
              const std::function<void(PlayFabManager&)>& fn) {
  PlayFabManager* bound = state->bound.get();
  if (!bound) return;
  bound->game_object().world().guarded(bound, callback, [&] { fn(*bound); });
}

// The error handler of a call whose failure is one log line however it failed: written at once
// for a refusal, or by the bound manager for an answered error.
Failure log_failure(const std::shared_ptr<ProfileState>& state, const char* callback,
                    std::function<std::string(const BackendError&)> line) {
  return [state, callback, line = std::move(line)](const BackendError& e, bool at_once) {
    if (at_once) {
      log::info(line(e));
      return;
    }
    on_bound(state, callback, [&](PlayFabManager&) { log::info(line(e)); });
  };
}

}  // namespace

engine::Ref<PlayFabManager> PlayFabManager::Instance;

PlayFabManager::PlayFabManager() : PlayFabManager(OnlineProfile::current_state()) {}

PlayFabManager::PlayFabManager(std::shared_ptr<ProfileState> state)
    : IsLogin(state->IsLogin),
      DeviceId(state->DeviceId),
      DeviceName(state->DeviceName),
      OS(state->OS),
      _playFabUserIdentifier(state->_playFabUserIdentifier),
      customIDRequest(state->customIDRequest),
      AndriodDeviceRequest(state->AndriodDeviceRequest),
      UpdateTitleNameRequest(state->UpdateTitleNameRequest),
      state_(std::move(state)) {}

void PlayFabManager::describe(engine::TypeBuilder<PlayFabManager>& t) {
  t.field("TitleID", &PlayFabManager::TitleID)
      .field("PC", &PlayFabManager::PC)
      .field("Andriod", &PlayFabManager::Andriod)
      .field("iOS", &PlayFabManager::iOS)
      .field(
          "IsLogin", +[](PlayFabManager& m) -> bool& { return m.IsLogin; })
      .field(
          "DeviceId", +[](PlayFabManager& m) -> std::string& { return m.DeviceId; })
      .field(
          "DeviceName", +[](PlayFabManager& m) -> std::string& { return m.DeviceName; })
      .field(
          "OS", +[](PlayFabManager& m) -> std::string& { return m.OS; })
      .field(
          "_playFabUserIdentifier",
          +[](PlayFabManager& m) -> std::string& { return m._playFabUserIdentifier; })
      .field("Gdata", &PlayFabManager::Gdata)
      .method("SendGameData", &PlayFabManager::SendGameData)
      .method("UpdatePlayerDisplayName", &PlayFabManager::UpdatePlayerDisplayName)
      .method("GetLeaderboard", &PlayFabManager::GetLeaderboard)
      .method("GetUserCustomData", &PlayFabManager::GetUserCustomData)
      .method("GetSavedSettings", &PlayFabManager::GetSavedSettings);
}

// ---- lifecycle ----------------------------------------------------------------------------

void PlayFabManager::awake() {
  game_object().world().system<OnlineSystem>();
  OnlineProfile::of(game_object().world()).bind(*this);
}

void PlayFabManager::start() {
  GetSavedSettings();
  if (PC) log_in_with_custom_id();
  if (Andriod) log_in_with_android_device();
  if (iOS) log_in_with_game_service();
}

// ---- start: restore and log in ---------------------------------------------------------------

void PlayFabManager::GetSavedSettings() {
  engine::SettingsStore& stored = engine::settings();
  if (stored.has(kGameData)) UpdateDataLocally(stored.get_string(kGameData), kGameData);
}

void PlayFabManager::log_in_with_custom_id() {
  OnlineServices& services = require_online_services();
  customIDRequest.custom_id = services.custom_id();
  customIDRequest.create_account = true;
  customIDRequest.title_id = TitleID;
  services.client().login_with_custom_id(
      customIDRequest,
      [s = state_](const sdk::backend::LoginResult& r) {
        on_bound(s, "OnCustomLoginSuccess", [&](PlayFabManager& m) { m.OnCustomLoginSuccess(r); });
      },
      [s = state_](const BackendError& e) {
        on_bound(s, "OnCustomLoginFailure", [&](PlayFabManager& m) { m.OnCustomLoginFailure(e); });
      });
}

void PlayFabManager::log_in_with_android_device() {
  OnlineServices& services = require_online_services();
  sdk::device::Device& device = services.device();
  DeviceId = device.unique_id();
  DeviceName = device.model_name();
  OS = device.os_text();
  AndriodDeviceRequest.android_device_id = DeviceId;
  AndriodDeviceRequest.android_device = DeviceName;
  AndriodDeviceRequest.os = OS;
  AndriodDeviceRequest.create_account = true;
  AndriodDeviceRequest.title_id = TitleID;
  services.client().login_with_android_device_id(AndriodDeviceRequest, device_login_success(),
                                                 device_login_failure());
}

void PlayFabManager::log_in_with_game_service() {
  require_online_services().local_player().authenticate([s = state_](bool authenticated) {
    on_bound(s, "OnGameServiceAuthenticated",
             [&](PlayFabManager& m) { m.OnGameServiceAuthenticated(authenticated); });
  });
}

void PlayFabManager::OnGameServiceAuthenticated(bool authenticated) {
  OnlineServices& services = require_online_services();
  sdk::device::GameServicePlayer& player = services.local_player();
  if (!authenticated && !player.authenticated()) {
    log::info("Login failed");
    return;
  }
  services.client().login_with_game_center({TitleID, player.player_id(), true},
                                           device_login_success(), device_login_failure());
}

// ---- login answers ----------------------------------------------------------------------------

void PlayFabManager::OnCustomLoginSuccess(const sdk::backend::LoginResult& result) {
  if (result.newly_created) {
    log::info("User Created First Time");
    _playFabUserIdentifier = result.player_id;
    if (player_has_chosen_name()) {
      UpdatePlayerDisplayName();
    } else {
      log::info("HELOOOOOOOOOOOOOOO");
    }
    SendGameData();
  } else {
    log::info("User was Already Created");
    GetUserCustomData(kGameData);
  }
  IsLogin = true;
  send_pending_display_name();
  UpdatePlayerStat(kTotalScore, (*Gdata).TotalScores);
  GetLeaderboard(kTotalScore);
}

void PlayFabManager::OnCustomLoginFailure(const BackendError& error) {
  log::info("Custom Login Error" + std::string(error.code_name()));
  IsLogin = false;
}

void PlayFabManager::OnDeviceLoginSuccess(const sdk::backend::LoginResult& result) {
  if (result.newly_created) {
    log::info("User Created First Time");
    _playFabUserIdentifier = result.player_id;
    if (player_has_chosen_name()) {
      UpdatePlayerDisplayName();
      UpdatePlayerStat(kTotalScore, (*Gdata).TotalScores);
    } else {
      log::info("Poping Out Naming Pannel");
    }
    SendGameData();
    IsLogin = true;
  } else {
    log::info("User was Already Created");
    GetUserCustomData(kGameData);
    if (player_has_chosen_name()) {
      UpdatePlayerDisplayName();
      UpdatePlayerStat(kTotalScore, (*Gdata).TotalScores);
    } else {
      log::info("Poping Out Naming Pannel");
    }
    IsLogin = true;
    UpdatePlayerStat(kTotalScore, (*Gdata).TotalScores);
  }
  send_pending_display_name();
  GetLeaderboard(kTotalScore);
}

void PlayFabManager::OnDeviceLoginFailure(const BackendError& error) {
  log::info("Andriod Login Failed");
  log::info("Error is " + error.message());
  IsLogin = false;
}

sdk::backend::ResultHandler<sdk::backend::LoginResult> PlayFabManager::device_login_success()
    const {
  return [s = state_](const sdk::backend::LoginResult& r) {
    on_bound(s, "OnDeviceLoginSuccess", [&](PlayFabManager& m) { m.OnDeviceLoginSuccess(r); });
  };
}

sdk::backend::ErrorHandler PlayFabManager::device_login_failure() const {
  return [s = state_](const BackendError& e) {
    on_bound(s, "OnDeviceLoginFailure", [&](PlayFabManager& m) { m.OnDeviceLoginFailure(e); });
  };
}

// ---- the record ---------------------------------------------------------------------------

void PlayFabManager::GetUserCustomData(std::string key) {
  const sdk::backend::GetUserDataRequest request{_playFabUserIdentifier, {}};
  call_back_end(
      [&](sdk::backend::Client& client, sdk::backend::ErrorHandler failed) {
        client.get_user_data(
            request,
            [s = state_, key](const sdk::backend::GetUserDataResult& r) {
              on_bound(s, "OnUserDataReceived",
                       [&](PlayFabManager& m) { m.OnUserDataReceived(r, key); });
            },
            std::move(failed));
      },
      log_failure(state_, "OnUserDataFailed",
                  [](const BackendError&) { return "Failed to Fetch Data From Server"; }));
}

void PlayFabManager::OnUserDataReceived(const sdk::backend::GetUserDataResult& result,
                                        const std::string& key) {
  if (result.data.empty()) {
    log::info(result.request_text());
    log::info("Null/NO Data Fetching from Server...");
  } else if (const auto it = result.data.find(key); it != result.data.end()) {
    UpdateDataLocally(it->second.value, key);
  }
  // The back end's copy has been heard (and, when there was one, saved back with the chosen
  // name), so later fetches may carry names the player chose elsewhere.
  state_->chosen_name_unsaved = false;
}

void PlayFabManager::UpdateDataLocally(std::string json, std::string key) {
  log::info("Updating Data From Server");
  try {
    if (key == kGameData) {
      const SavedRecord record = read_saved_record(json);
      for (const std::string& problem : record.skipped)
        log::warning("Saved record: " + problem + "; the field is skipped");
      GameData& data = *Gdata;
      // Each field by itself: progress made on either side is never lost to the other.
      if (record.LevelCompleted > data.LevelCompleted) data.LevelCompleted = record.LevelCompleted;
      if (record.TotalScores > data.TotalScores) data.TotalScores = record.TotalScores;
      if (record.Coins > data.Coins) data.Coins = record.Coins;
      if (record.Cash > data.Cash) data.Cash = record.Cash;
      if (record.SetPlayerName) data.SetPlayerName = true;
      // A name the player chose before the login let it through is newer than the back end's
      // copy of the record.
      if (record.PlayerName && !state_->chosen_name_unsaved) {
        data.PlayerName = *record.PlayerName;
        const MergingName merging(*state_);
        require_main_menu().UpdatePlayerName(*record.PlayerName);
      }
    }
  } catch (const std::exception&) {
    // A record that cannot be read, or a menu that is not there, must not stop the save below.
  }
  SendGameData();
}

void PlayFabManager::SendGameData() {
  const std::string text = saved_record_text(*Gdata);
  engine::SettingsStore& stored = engine::settings();
  stored.set_string(kGameData, text);
  if (!stored.save()) log::error("GameData could not be saved on the device");
  log::info(text);
  SaveUserCustomDatatoServer(kGameData, text);
}

void PlayFabManager::SaveUserCustomDatatoServer(std::string key, std::string value) {
  sdk::backend::UpdateUserDataRequest request;
  request.data.emplace(std::move(key), std::move(value));
  call_back_end(
      [&](sdk::backend::Client& client, sdk::backend::ErrorHandler failed) {
        client.update_user_data(
            request,
            [s = state_](const sdk::backend::UpdateUserDataResult&) {
              on_bound(s, "OnDataSaved", [](PlayFabManager&) {
                log::info("Data Send to PlayFab Server Sucessfully");
              });
            },
            std::move(failed));
      },
      [s = state_](const BackendError& e, bool at_once) {
        // Refused at once (no login yet): the local copy is stored already.
        if (at_once) {
          log::info(",.,.,..,.,.,., Exception././././//" + std::string(e.what()));
          return;
        }
        on_bound(s, "OnDataSaveFailed", [&](PlayFabManager&) {
          log::info("Data Send to PlayFab Server Failed" + std::string(e.code_name()));
        });
      });
}

// ---- display name -----------------------------------------------------------------------------

void PlayFabManager::UpdatePlayerDisplayName() {
  log::info("Setting player display name");
  UpdateTitleNameRequest.display_name = (*Gdata).PlayerName;
  SendGameData();
  send_display_name();
}

void PlayFabManager::send_display_name() {
  call_back_end(
      [&](sdk::backend::Client& client, sdk::backend::ErrorHandler failed) {
        client.update_user_title_display_name(
            UpdateTitleNameRequest,
            [s = state_](const sdk::backend::UpdateDisplayNameResult& r) {
              s->display_name_pending = false;
              on_bound(s, "OnDisplayNameUpdated", [&](PlayFabManager&) {
                log::info("DisPlay Name Updated Sucessfully" + r.text());
              });
            },
            std::move(failed));
      },
      [s = state_](const BackendError& e, bool at_once) {
        s->display_name_pending = true;
        if (at_once) {
          // Refused before any login has succeeded. The name is in the saved record already; it
          // goes to the back end with the next successful login.
          if (s->merging_name == 0) s->chosen_name_unsaved = true;
          log::info("Display name waits for login");
          return;
        }
        on_bound(s, "OnDisplayNameFailed", [&](PlayFabManager&) {
          log::info("Update Player Name Error" + std::string(e.code_name()));
        });
      });
}

void PlayFabManager::send_pending_display_name() {
  if (!state_->display_name_pending) return;
  UpdateTitleNameRequest.display_name = (*Gdata).PlayerName;
  send_display_name();
}

// ---- statistics and leaderboard ---------------------------------------------------------------

void PlayFabManager::UpdatePlayerStat(std::string nameOfStat, std::int32_t value) {
  if (!IsLogin) return;
  sdk::backend::UpdatePlayerStatisticsRequest request;
  request.statistics.push_back({std::move(nameOfStat), value, 0});
  call_back_end(
      [&](sdk::backend::Client& client, sdk::backend::ErrorHandler failed) {
        client.update_player_statistics(
            request,
            [s = state_](const sdk::backend::UpdatePlayerStatisticsResult&) {
              on_bound(s, "OnStatUpdated",
                       [](PlayFabManager&) { log::info("Stats Updated Succesfully"); });
            },
            std::move(failed));
      },
      // IsLogin can outlast the client's own login (a back end installed anew): a refusal is
      // reported as the failed call it is.
      log_failure(state_, "OnStatFailed",
                  [](const BackendError& e) { return "Sending Stat Failed" + e.report(); }));
}

void PlayFabManager::GetLeaderboard(std::string stat) {
  log::info("HELOOOOOOO WORLD");
  if (!IsLogin) return;
  call_back_end(
      [&](sdk::backend::Client& client, sdk::backend::ErrorHandler failed) {
        client.get_leaderboard(
            {stat, 0, 100},
            [s = state_, stat](const sdk::backend::GetLeaderboardResult& r) {
              on_bound(s, "OnLeaderboardReceived",
                       [&](PlayFabManager& m) { m.OnLeaderboardReceived(r, stat); });
            },
            std::move(failed));
      },
      log_failure(state_, "OnLeaderboardFailed",
                  [](const BackendError&) { return "LeaderBoard Failed"; }));
}

void PlayFabManager::OnLeaderboardReceived(const sdk::backend::GetLeaderboardResult& result,
                                           const std::string& stat) {
  if (!result.leaderboard) {
    log::info("Leader Board is Empty");
    return;
  }
  std::vector<PlayerData> list;
  list.reserve(result.leaderboard->size());
  for (const sdk::backend::LeaderboardEntry& entry : *result.leaderboard) {
    list.push_back({entry.display_name, entry.player_id, entry.position, entry.stat_value,
                    entry.profile.origination});
  }
  LeaderboardManager::Instance->OnLeaderboardReadyEvent(stat, std::move(list));
}

}  // namespace game
