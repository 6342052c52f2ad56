#include "game/online/saved_record.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(SavedRecordTest, WritesCompactJsonInFieldOrderWithNullForNoName) {
  GameData data;
  data.LevelCompleted = 5;
  data.TotalScores = 1200;
  data.Coins = -3;
  data.Cash = 2147483647;
  EXPECT_EQ(saved_record_text(data),
            R"({"LevelCompleted":5,"TotalScores":1200,"Coins":-3,"Cash":2147483647,)"
            R"("PlayerName":null,"SetPlayerName":false})");
  data.PlayerName = "Zoë \"Z\"";
  data.SetPlayerName = true;
  EXPECT_EQ(saved_record_text(data),
            R"({"LevelCompleted":5,"TotalScores":1200,"Coins":-3,"Cash":2147483647,)"
            R"("PlayerName":"Zoë \"Z\"","SetPlayerName":true})");
}

TEST(SavedRecordTest, ReadsBackWhatItWrites) {
  GameData data;
  data.LevelCompleted = 7;
  data.TotalScores = -2147483647 - 1;
  data.Coins = 40;
  data.Cash = 2;
  data.PlayerName = "Ann";
  data.SetPlayerName = true;
  const SavedRecord r = read_saved_record(saved_record_text(data));
  EXPECT_EQ(r.LevelCompleted, 7);
  EXPECT_EQ(r.TotalScores, data.TotalScores);
  EXPECT_EQ(r.Coins, 40);
  EXPECT_EQ(r.Cash, 2);
  EXPECT_EQ(r.PlayerName, "Ann");
  EXPECT_TRUE(r.SetPlayerName);
}

TEST(SavedRecordTest, UnknownMembersAreIgnoredAndMissingOnesKeepDefaults) {
  const SavedRecord r =
      read_saved_record(R"({"Coins":9,"Lives":3,"PlayerName":null,"Extra":{"a":[1]}})");
  EXPECT_EQ(r.LevelCompleted, 0);
  EXPECT_EQ(r.TotalScores, 0);
  EXPECT_EQ(r.Coins, 9);
  EXPECT_EQ(r.Cash, 0);
  EXPECT_FALSE(r.PlayerName.has_value());
  EXPECT_FALSE(r.SetPlayerName);
}

TEST(SavedRecordTest, AnEmptyNameIsStillAName) {
  const SavedRecord r = read_saved_record(R"({"PlayerName":""})");
  ASSERT_TRUE(r.PlayerName.has_value());
  EXPECT_EQ(*r.PlayerName, "");
}

TEST(SavedRecordTest, TextsThatAreNotSuchARecordAreRefused) {
  const char* texts[] = {
      "",
      "not json",
      R"({"LevelCompleted":5)",
      "[1,2,3]",
      "42",
      R"("GameData")",
      R"({"LevelCompleted":"5"})",
      R"({"TotalScores":1.5})",
      R"({"Coins":2147483648})",
      R"({"Cash":-2147483649})",
      R"({"Cash":18446744073709551615})",
      R"({"PlayerName":7})",
      R"({"SetPlayerName":1})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_THROW(read_saved_record(text), SavedRecordError);
  }
}

}  // namespace
}  // namespace game
