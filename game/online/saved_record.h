// The text form of the game-data record that the online profile keeps on the device and in the
// back end: one compact JSON object whose members are named as the record's fields. Reading is
// lenient about what it does not know and strict about what it does.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/game_data.h"

namespace game {

// A record as read back. The name stays apart from "no name": a record may carry an empty one.
struct SavedRecord {
  std::int32_t LevelCompleted = 0;
  std::int32_t TotalScores = 0;
  std::int32_t Coins = 0;
  std::int32_t Cash = 0;
  std::optional<std::string> PlayerName;
  bool SetPlayerName = false;
  // One sentence for each known member that was skipped because it held a value of the wrong
  // kind (a number out of range counts as wrong); such a member reads as a missing one.
  std::vector<std::string> skipped;
};

// Thrown for a text that is not such a record at all: not JSON, or not an object.
class SavedRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Members in the record's field order. An empty name is written as null unless the player has
// a name (SetPlayerName), in which case the empty text is what the record holds.
std::string saved_record_text(const GameData& data);

// Unknown members are ignored; missing members, members set to null and members of the wrong
// kind keep their defaults, each member read on its own.
SavedRecord read_saved_record(std::string_view text);

}  // namespace game
