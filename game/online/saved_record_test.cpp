/*
 * Pins down the saved record's text form from both sides: the exact text written, and what reading
 * gives for whole, partial, mistyped and unusable texts. Writing starts from a GameData and
 * reading ends in a SavedRecord, so the round trips compare field by field. The tests share no
 * fixture or state.
 */
#include "game/online/saved_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // The quotes come out escaped but the ë stays as it is, because the writer does not ask for
  // ASCII-only output.
  data.PlayerName = "Zoë \"Z\"";
  data.SetPlayerName = true;
  EXPECT_EQ(saved_record_text(data),
            R"({"LevelCompleted":5,"TotalScores":1200,"Coins":-3,"Cash":2147483647,)"
            R"("PlayerName":"Zoë \"Z\"","SetPlayerName":true})");
}

TEST(SavedRecordTest, ReadsBackWhatItWrites) {
  GameData data;
  data.LevelCompleted = 7;
  // The lowest 32-bit value, built in two steps because 2147483648 does not fit an int before the
  // minus is applied.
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
  // A null name must read like a missing one, and the nested object must not upset the flat
  // members around it.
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

TEST(SavedRecordTest, TextsThatAreNotARecordAtAllAreRefused) {
  // The first three texts do not parse, the third for want of its closing brace; the last three
  // are valid JSON but not objects.
  for (const char* text :
       {"", "not json", R"({"LevelCompleted":5)", "[1,2,3]", "42", R"("GameData")"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(read_saved_record(text), SavedRecordError);
  }
}

TEST(SavedRecordTest, AMemberOfTheWrongKindIsSkippedAndTheOthersRead) {
  struct Case {
    const char* text;
    const char* skipped;
  };
  // 1.5e3 equals 1500 but parses as a floating-point number, so it is refused by kind. 2147483648
  // and -2147483649 lie one step outside the 32-bit range. 18446744073709551615 is held unsigned;
  // taken as signed it would turn into -1 and pass, which is why the reader compares it unsigned.
  const Case cases[] = {
      {R"({"LevelCompleted":"5","Coins":4})", R"("LevelCompleted" is not a whole number)"},
      {R"({"LevelCompleted":7,"TotalScores":1.5e3,"Coins":4})",
       R"("TotalScores" is not a whole number)"},
      {R"({"Coins":2147483648,"LevelCompleted":7})", R"("Coins" is out of range)"},
      {R"({"Cash":-2147483649,"Coins":4})", R"("Cash" is out of range)"},
      {R"({"Cash":18446744073709551615,"Coins":4})", R"("Cash" is out of range)"},
      {R"({"PlayerName":7,"Coins":4})", R"("PlayerName" is not text)"},
      {R"({"SetPlayerName":1,"Coins":4})", R"("SetPlayerName" is not true or false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SavedRecord r = read_saved_record(c.text);
    // Comparing the whole list also proves that the good members left no complaint.
    EXPECT_EQ(r.skipped, std::vector<std::string>{c.skipped});
    EXPECT_EQ(r.TotalScores, 0);
    EXPECT_EQ(r.Cash, 0);
    EXPECT_FALSE(r.PlayerName.has_value());
    EXPECT_FALSE(r.SetPlayerName);
    const std::string text = c.text;
    if (text.find("\"Coins\":4") != std::string::npos) {
      EXPECT_EQ(r.Coins, 4);
    }
    if (text.find("\"LevelCompleted\":7") != std::string::npos) {
      EXPECT_EQ(r.LevelCompleted, 7);
    }
  }
  EXPECT_TRUE(read_saved_record(R"({"Coins":1})").skipped.empty());
}

TEST(SavedRecordTest, AnEmptyNameThePlayerHasIsWrittenAsTheEmptyText) {
  GameData data;
  data.SetPlayerName = true;
  // With SetPlayerName false the same empty name would be written as null and come back as no
  // name.
  EXPECT_NE(saved_record_text(data).find(R"("PlayerName":"")"), std::string::npos);
  const SavedRecord r = read_saved_record(saved_record_text(data));
  ASSERT_TRUE(r.PlayerName.has_value());
  EXPECT_EQ(*r.PlayerName, "");
}

}  // namespace
}  // namespace game
