// The shared game-data record: one asset under content/assets that every scene's components
// reference, so a change made in one scene is seen in the next. The online profile carries it
// between runs; in memory it is just these fields.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/asset.h"
#include "engine/core/reflection.h"

namespace game {

class GameData : public engine::Asset {
 public:
  std::int32_t LevelCompleted = 0;
  std::int32_t TotalScores = 0;
  std::int32_t Coins = 0;
  std::int32_t Cash = 0;
  std::string PlayerName;
  bool SetPlayerName = false;

  static void describe(engine::TypeBuilder<GameData>& t);
};

}  // namespace game
