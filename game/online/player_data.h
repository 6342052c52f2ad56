// The online profile's value types: one leaderboard entry as the leaderboard view gets it, and
// the keys under which the profile keeps its record and reports its statistic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/reflection.h"
#include "sdk/backend/client.h"

namespace game {

// The key names are the member names, letter for letter: "GameData" is both the stored-setting
// key and the back-end user-data key of the saved record, "TotalScore" the statistic.
enum class PlayFabStats { GameData, TotalScore };

std::string to_string(PlayFabStats key);

struct PlayerData {
  std::string DisplayName;  // empty when the player has none
  std::string PlayerFabId;
  std::int32_t Position = 0;
  std::int32_t Score = 0;
  // The provider through which the player's account was created.
  sdk::backend::LoginProvider origination = sdk::backend::LoginProvider::CustomId;

  static void describe(engine::TypeBuilder<PlayerData>& t);
};

}  // namespace game
