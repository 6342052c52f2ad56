/*
 * Maps the profile's keys to their strings and registers each PlayerData field with the reflection
 * builder under its member name.
 */
#include "game/online/player_data.h"

namespace game {

std::string to_string(PlayFabStats key) {
  switch (key) {
    case PlayFabStats::GameData:
      return "GameData";
    case PlayFabStats::TotalScore:
      return "TotalScore";
  }
  // Reached only by a value outside the enumerators, which yields an empty string.
  return {};
}

void PlayerData::describe(engine::TypeBuilder<PlayerData>& t) {
  t.field("DisplayName", &PlayerData::DisplayName)
      .field("PlayerFabId", &PlayerData::PlayerFabId)
      .field("Position", &PlayerData::Position)
      .field("Score", &PlayerData::Score)
      .field("origination", &PlayerData::origination);
}

}  // namespace game
