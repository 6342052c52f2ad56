// The progress record as the online profile reads it from the device or the back end: a record
// that reads writes back to text that reads to the same record.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/core/game_data.h"
#include "game/online/saved_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  game::SavedRecord record;
  try {
    record = game::read_saved_record(text);
  } catch (const game::SavedRecordError&) {
    return 0;
  }
  game::GameData game_data;
  game_data.LevelCompleted = record.LevelCompleted;
  game_data.TotalScores = record.TotalScores;
  game_data.Coins = record.Coins;
  game_data.Cash = record.Cash;
  game_data.PlayerName = record.PlayerName.value_or("");
  game_data.SetPlayerName = record.SetPlayerName;
  std::string written = game::saved_record_text(game_data);
  game::SavedRecord back;
  try {
    back = game::read_saved_record(written);
  } catch (const game::SavedRecordError& e) {
    fuzz::fail("the record's own text does not read", written);
  }
  FUZZ_CHECK(back.LevelCompleted == record.LevelCompleted, written);
  FUZZ_CHECK(back.TotalScores == record.TotalScores, written);
  FUZZ_CHECK(back.Coins == record.Coins, written);
  FUZZ_CHECK(back.Cash == record.Cash, written);
  FUZZ_CHECK(back.SetPlayerName == record.SetPlayerName, written);
  FUZZ_CHECK(back.PlayerName.value_or("") == record.PlayerName.value_or(""), written);
  return 0;
}
