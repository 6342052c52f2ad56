// Every back-end answer is delivered through the session rather than to the manager that asked,
// so a login that is still in flight when the menu scene goes is not lost: it lands on the
// keeper, or on the next menu's manager.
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

// Non-zero while a merge hands a record's name to the menu. A display name refused then is a
// copy of the record coming back (the device's or the back end's), not a name the player has
// just chosen, so it must not outrank the back end's copy.
int g_merging_name = 0;

struct MergingName {
  MergingName() { ++g_merging_name; }
  ~MergingName() { --g_merging_name; }
  MergingName(const MergingName&) = delete;
  MergingName& operator=(const MergingName&) = delete;
};

}  // namespace

engine::Ref<PlayFabManager> PlayFabManager::Instance;

PlayFabManager::PlayFabManager() : session_(std::make_shared<Session>()) {}

PlayFabManager::PlayFabManager(KeeperTag) : PlayFabManager() { keeper_ = true; }

void PlayFabManager::describe(engine::TypeBuilder<PlayFabManager>& t) {
  t.field("TitleID", &PlayFabManager::TitleID)
      .field("PC", &PlayFabManager::PC)
      .field("Andriod", &PlayFabManager::Andriod)
      .field("iOS", &PlayFabManager::iOS)
      .field("IsLogin", &PlayFabManager::IsLogin)
      .field("DeviceId", &PlayFabManager::DeviceId)
      .field("DeviceName", &PlayFabManager::DeviceName)
      .field("OS", &PlayFabManager::OS)
      .field("_playFabUserIdentifier", &PlayFabManager::_playFabUserIdentifier)
      .field("Gdata", &PlayFabManager::Gdata)
      .method("SendGameData", &PlayFabManager::SendGameData)
      .method("UpdatePlayerDisplayName", &PlayFabManager::UpdatePlayerDisplayName)
      .method("GetLeaderboard", &PlayFabManager::GetLeaderboard)
      .method("GetUserCustomData", &PlayFabManager::GetUserCustomData)
      .method("GetSavedSettings", &PlayFabManager::GetSavedSettings);
}

void PlayFabManager::on_current(const std::shared_ptr<Session>& session, const char* callback,
                                const std::function<void(PlayFabManager&)>& fn) {
  PlayFabManager* self = session->current.get();
  if (!self) return;
  self->game_object().world().guarded(self, callback, [&] { fn(*self); });
}

// ---- lifecycle ----------------------------------------------------------------------------

void PlayFabManager::awake() {
  game_object().world().system<OnlineSystem>();
  if (keeper_) return;  // the hand-over registers it
  session_->current = this;
  PlayFabManager* registered = Instance.get();
  if (!registered || registered->keeper_) {
    // The registered manager went with its scene: take its place and what it knew.
    if (registered) {
      take_over(*registered, false);
      registered->game_object().world().destroy(registered->game_object());
    }
    Instance = this;
  } else {
    game_object().world().dont_destroy_on_load(game_object());
  }
}

void PlayFabManager::start() {
  if (keeper_) return;
  GetSavedSettings();
  if (PC) log_in_with_custom_id();
  if (Andriod) log_in_with_android_device();
  if (iOS) log_in_with_game_service();
}

void PlayFabManager::on_destroy() {
  if (!keeper_ && Instance.get() == this) hand_over_to_keeper();
}

void PlayFabManager::take_over(PlayFabManager& from, bool settings) {
  if (settings) {
    TitleID = from.TitleID;
    PC = from.PC;
    Andriod = from.Andriod;
    iOS = from.iOS;
    Gdata = from.Gdata;
  }
  IsLogin = from.IsLogin;
  DeviceId = from.DeviceId;
  DeviceName = from.DeviceName;
  OS = from.OS;
  _playFabUserIdentifier = from._playFabUserIdentifier;
  customIDRequest = from.customIDRequest;
  AndriodDeviceRequest = from.AndriodDeviceRequest;
  UpdateTitleNameRequest = from.UpdateTitleNameRequest;
  session_ = from.session_;
  session_->current = this;
}

void PlayFabManager::hand_over_to_keeper() {
  engine::World& world = game_object().world();
  engine::GameObject& holder =
      world.create_object("PlayFabManager", nullptr, &world.persistent_scene());
  PlayFabManager& keeper = holder.add_component<PlayFabManager>(KeeperTag{});
  keeper.take_over(*this, true);
  Instance = keeper;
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
      [s = session_](const sdk::backend::LoginResult& r) {
        on_current(s, "OnCustomLoginSuccess",
                   [&](PlayFabManager& m) { m.OnCustomLoginSuccess(r); });
      },
      [s = session_](const BackendError& e) {
        on_current(s, "OnCustomLoginFailure",
                   [&](PlayFabManager& m) { m.OnCustomLoginFailure(e); });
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
  require_online_services().local_player().authenticate([s = session_](bool authenticated) {
    on_current(s, "OnGameServiceAuthenticated",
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
  return [s = session_](const sdk::backend::LoginResult& r) {
    on_current(s, "OnDeviceLoginSuccess", [&](PlayFabManager& m) { m.OnDeviceLoginSuccess(r); });
  };
}

sdk::backend::ErrorHandler PlayFabManager::device_login_failure() const {
  return [s = session_](const BackendError& e) {
    on_current(s, "OnDeviceLoginFailure", [&](PlayFabManager& m) { m.OnDeviceLoginFailure(e); });
  };
}

// ---- the record ---------------------------------------------------------------------------

void PlayFabManager::GetUserCustomData(std::string key) {
  backend_client().get_user_data(
      {_playFabUserIdentifier, {}},
      [s = session_, key](const sdk::backend::GetUserDataResult& r) {
        on_current(s, "OnUserDataReceived",
                   [&](PlayFabManager& m) { m.OnUserDataReceived(r, key); });
      },
      [s = session_](const BackendError&) {
        on_current(s, "OnUserDataFailed",
                   [](PlayFabManager&) { log::info("Failed to Fetch Data From Server"); });
      });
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
  session_->chosen_name_unsaved = false;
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
      if (record.PlayerName && !session_->chosen_name_unsaved) {
        data.PlayerName = *record.PlayerName;
        const MergingName merging;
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
  try {
    SaveUserCustomDatatoServer(kGameData, text);
  } catch (const std::exception& e) {
    log::info(",.,.,..,.,.,., Exception././././//" + std::string(e.what()));
  }
}

void PlayFabManager::SaveUserCustomDatatoServer(std::string key, std::string value) {
  sdk::backend::UpdateUserDataRequest request;
  request.data.emplace(std::move(key), std::move(value));
  backend_client().update_user_data(
      request,
      [s = session_](const sdk::backend::UpdateUserDataResult&) {
        on_current(s, "OnDataSaved",
                   [](PlayFabManager&) { log::info("Data Send to PlayFab Server Sucessfully"); });
      },
      [s = session_](const BackendError& e) {
        on_current(s, "OnDataSaveFailed", [&](PlayFabManager&) {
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
  try {
    backend_client().update_user_title_display_name(
        UpdateTitleNameRequest,
        [s = session_](const sdk::backend::UpdateDisplayNameResult& r) {
          s->display_name_pending = false;
          on_current(s, "OnDisplayNameUpdated", [&](PlayFabManager&) {
            log::info("DisPlay Name Updated Sucessfully" + r.text());
          });
        },
        [s = session_](const BackendError& e) {
          s->display_name_pending = true;
          on_current(s, "OnDisplayNameFailed", [&](PlayFabManager&) {
            log::info("Update Player Name Error" + std::string(e.code_name()));
          });
        });
  } catch (const BackendError&) {
    // Refused before any login has succeeded. The name is in the saved record already; it goes
    // to the back end with the next successful login.
    session_->display_name_pending = true;
    if (g_merging_name == 0) session_->chosen_name_unsaved = true;
    log::info("Display name waits for login");
  }
}

void PlayFabManager::send_pending_display_name() {
  if (!session_->display_name_pending) return;
  UpdateTitleNameRequest.display_name = (*Gdata).PlayerName;
  send_display_name();
}

bool PlayFabManager::display_name_pending() const { return session_->display_name_pending; }

bool PlayFabManager::chosen_name_unsaved() const { return session_->chosen_name_unsaved; }

// ---- statistics and leaderboard ---------------------------------------------------------------

void PlayFabManager::UpdatePlayerStat(std::string nameOfStat, std::int32_t value) {
  if (!IsLogin) return;
  sdk::backend::UpdatePlayerStatisticsRequest request;
  request.statistics.push_back({std::move(nameOfStat), value, 0});
  try {
    backend_client().update_player_statistics(
        request,
        [s = session_](const sdk::backend::UpdatePlayerStatisticsResult&) {
          on_current(s, "OnStatUpdated",
                     [](PlayFabManager&) { log::info("Stats Updated Succesfully"); });
        },
        [s = session_](const BackendError& e) {
          on_current(s, "OnStatFailed",
                     [&](PlayFabManager&) { log::info("Sending Stat Failed" + e.report()); });
        });
  } catch (const BackendError& e) {
    // IsLogin can outlast the client's own login (a back end installed anew): report the
    // refusal as the failed call it is instead of throwing into the caller's level end.
    log::info("Sending Stat Failed" + e.report());
  }
}

void PlayFabManager::GetLeaderboard(std::string stat) {
  log::info("HELOOOOOOO WORLD");
  if (!IsLogin) return;
  backend_client().get_leaderboard(
      {stat, 0, 100},
      [s = session_, stat](const sdk::backend::GetLeaderboardResult& r) {
        on_current(s, "OnLeaderboardReceived",
                   [&](PlayFabManager& m) { m.OnLeaderboardReceived(r, stat); });
      },
      [s = session_](const BackendError&) {
        on_current(s, "OnLeaderboardFailed",
                   [](PlayFabManager&) { log::info("LeaderBoard Failed"); });
      });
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
