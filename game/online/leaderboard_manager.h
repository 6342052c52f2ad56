// The leaderboard view of the main menu: builds one row per player from a row template, sorted by
// score, with rank, name, score and the platform badge of the player's account; then lets the
// menu enable its leaderboard button. Also opens, closes and rewinds the leaderboard panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "game/online/player_data.h"

namespace game {

class LeaderboardManager : public engine::Behaviour {
 public:
  // The list's content holder: rows become its children.
  engine::Ref<engine::Transform> Parent;
  // The row template. Child 1: rank label, 2: name label, 3: score label; children named
  // "GooglePlay" and "GameCenter": badges, inactive in the template.
  engine::Ref<engine::GameObject> Tab;
  std::vector<engine::Ref<engine::GameObject>> _tabs;
  // 100: every entry gets a row. Any other k: the first k + 1 entries do.
  std::int32_t SetLeaderboardPlayer = 100;
  static engine::Ref<LeaderboardManager> Instance;
  engine::Ref<engine::GameObject> LeaderBoardPannel;
  engine::Ref<engine::GameObject> LeaderBoardBg;
  // The entries shown when SetLeaderboardPlayer is not 100.
  std::vector<PlayerData> pd;

  void awake() override;

  // A leaderboard has arrived: rebuild the rows from `value`, then tell the main menu.
  // `key` (the statistic's name) is not used.
  void OnLeaderboardReadyEvent(std::string key, std::vector<PlayerData> value);
  void OpenLeaderBoard();
  void CloseLeaderBoard();
  void Showfromfirst();
  // Builds the row of one player at a rank counted from 1.
  void SetPlayerData(int position, const PlayerData& player);

  static void describe(engine::TypeBuilder<LeaderboardManager>& t);
};

}  // namespace game
