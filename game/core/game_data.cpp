/*
 * Registers the record's six fields by name; changing a string here changes the name a field is
 * found under.
 */
#include "game/core/game_data.h"

namespace game {

void GameData::describe(engine::TypeBuilder<GameData>& t) {
  t.field("LevelCompleted", &GameData::LevelCompleted)
      .field("TotalScores", &GameData::TotalScores)
      .field("Coins", &GameData::Coins)
      .field("Cash", &GameData::Cash)
      .field("PlayerName", &GameData::PlayerName)
      .field("SetPlayerName", &GameData::SetPlayerName);
}

}  // namespace game
