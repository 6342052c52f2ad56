// A level through the headless runner, as a player plays it: the objective card, OK, the
// cut-scene, a result panel and the way out. Runs on the fixture stage with the shipped menus and
// gameplay interface, and on the shipped build once its gameplay scene carries the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;

const std::string kSim = CREAK_SIM;
const std::string kScripts = CREAK_SCRIPTS;

// Matches `part` anywhere in a line of the given kind, so for LOG lines it may also hit the
// tab-separated fields ahead of the text. Use logged_after or log_texts where only the text should
// count.
bool has_line(const Result& r, const std::string& word, const std::string& part) {
  auto lines = lines_of(r, word);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Whether a log line containing `part` comes after the first log line that is exactly `text`.
bool logged_after(const Result& r, const std::string& text, const std::string& part) {
  bool seen = false;
  for (const std::string& l : lines_of(r, "LOG")) {
    // The text is the last tab-separated field. On a line without a tab, rfind gives npos and the
    // +1 wraps to 0, which keeps the whole line.
    const std::string t = l.substr(l.rfind('\t') + 1);
    // Tested before `seen` is set, so the line equal to `text` can't count as coming after itself.
    if (seen && t.find(part) != std::string::npos) return true;
    if (t == text) seen = true;
  }
  // Also the answer when `text` was never logged, so a caller expecting false must check
  // separately that the marker is there.
  return false;
}

// Log texts in the order written.
std::vector<std::string> log_texts(const Result& r) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(r, "LOG")) out.push_back(l.substr(l.rfind('\t') + 1));
  return out;
}

// Takes the first line whose text equals `text` exactly, so repeats after a restart don't matter;
// -1 means there was none.
double real_time_of(const Result& r, const std::string& text) {
  for (const std::string& l : lines_of(r, "LOG"))
    if (l.substr(l.rfind('\t') + 1) == text) {
      // frame, time, realtime, level, text
      auto a = l.find('\t'), b = l.find('\t', a + 1), c = l.find('\t', b + 1);
      // Cuts out the third field: in "12\t0.6\t1.25\tx\tPlayer" the tabs a, b and c are at 2, 6
      // and 11, so substr(7, 4) gives 1.25.
      return std::stod(l.substr(b + 1, c - b - 1));
    }
  return -1;
}

// The parameter is the path of a build file, and each TEST_P below runs once per path.
class LevelLoopSim : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string shipped = CREAK_SHIPPED_BUILD;
    // Looks for the interface's file name in the text of the scene stored beside the shipped build
    // file. Skipping in SetUp keeps the test body from running; the fixture build isn't held to
    // this.
    if (GetParam() == shipped &&
        read_file(shipped.substr(0, shipped.rfind('/')) + "/scenes/gameplay.json")
                .find("gameplay_ui.json") == std::string::npos)
      GTEST_SKIP() << "the shipped gameplay scene does not carry the gameplay interface yet";
  }
  Result sim(const std::string& script) {
    return run(kSim, {"--build", GetParam(), "--data-dir", (dir_.path() / "data").string(),
                      kScripts + "/" + script});
  }
  // GoogleTest constructs the fixture anew for each test, so records saved by one test aren't read
  // from this member by another.
  TempDir dir_;
};

TEST_P(LevelLoopSim, PlayOneThroughTheCardAndTheCutSceneToTheFailedPanelAndRestart) {
  Result r = sim("level_failed.sim");
  ASSERT_EQ(r.code, 0) << r.errors;
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(lines_of(r, "ERROR").empty()) << lines_of(r, "ERROR").front();
  // The second GamePlay is the restart, which loads the scene again without passing through
  // Loading.
  EXPECT_EQ(lines_of(r, "SCENE"), (std::vector<std::string>{"Splash", "MainMenu", "LevelSelection",
                                                            "Loading", "GamePlay", "GamePlay"}));
  auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_NE(dumps[0].find("\"scale\":[2.0,2.0,2.0]"), std::string::npos) << dumps[0];
  EXPECT_NE(dumps[1].find("\"active_self\":true"), std::string::npos) << dumps[1];
  // The cut-scene of level 1 lasts 28.7 s of real time from the start of the level.
  const double start = real_time_of(r, "Player");
  // If this line is missing, the -1 makes the difference below negative and the 28.7 s check
  // fails.
  const double play = real_time_of(r, "items to steal are present..........");
  ASSERT_GT(start, 0);
  EXPECT_NEAR(play - start, 28.7, 0.05);
  auto texts = log_texts(r);
  auto at = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) - texts.begin();
  };
  EXPECT_LT(at("-1 Objective Counter"), at("items to steal are present.........."));
  // A missing text gets the index texts.size(), so this checks presence. The EXPECT_FALSE below
  // relies on it, as it would also pass with no failure logged.
  EXPECT_LT(at("LEVEL Failked"), static_cast<long>(texts.size()));
  // The failed level reports the statistic and sends no record.
  EXPECT_TRUE(logged_after(r, "LEVEL Failked", "Stats Updated Succesfully"));
  EXPECT_FALSE(logged_after(r, "LEVEL Failked", "Data Send to PlayFab Server Sucessfully"));
}

TEST_P(LevelLoopSim, NextLevelAfterLevelSixLandsInTheMainMenuWithLevelSeven) {
  Result r = sim("next_level.sim");
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_TRUE(lines_of(r, "ERROR").empty()) << lines_of(r, "ERROR").front();
  auto scenes = lines_of(r, "SCENE");
  ASSERT_FALSE(scenes.empty());
  EXPECT_EQ(scenes.back(), "MainMenu");
  // Going on from level 6 only selects level 7; a second GamePlay here would mean it had been
  // started as well.
  EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "GamePlay"), 1);
  auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), 2u);
  // The selection moves on to 7 while the completed count in the next dump stays at 6, the level
  // just won.
  EXPECT_NE(dumps[0].find("\"SelectedLevel\":7"), std::string::npos) << dumps[0];
  EXPECT_NE(dumps[1].find("\"LevelCompleted\":6"), std::string::npos) << dumps[1];
  EXPECT_TRUE(has_line(r, "LOG", "Selected level7"));
  EXPECT_TRUE(logged_after(r, "LEVEL COMPLETE", "Stats Updated Succesfully"));
  EXPECT_TRUE(logged_after(r, "LEVEL COMPLETE", "Data Send to PlayFab Server Sucessfully"));
}

TEST(ContinueOffer, ASkippedVideoLeavesTheOfferOpenAndAWatchedOneContinuesTheLevel) {
  TempDir dir;
  Result r = run(kSim, {"--build", CREAK_FIXTURE_BUILD, "--data-dir",
                        (dir.path() / "data").string(), kScripts + "/continue.sim"});
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_TRUE(lines_of(r, "ERROR").empty()) << lines_of(r, "ERROR").front();
  auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_NE(dumps[0].find("\"active_self\":true"), std::string::npos);   // skipped: still offered
  EXPECT_NE(dumps[1].find("\"active_self\":false"), std::string::npos);  // watched: gone
  EXPECT_NE(dumps[2].find("\"active_self\":true"), std::string::npos);   // and the HUD is back
  EXPECT_TRUE(has_line(r, "LOG", "The ad was skipped before reaching the end."));
  // Neither the skipped video nor the continued level may end in the failed result.
  EXPECT_FALSE(has_line(r, "LOG", "LEVEL Failked"));
}

TEST(RunnerUntil, StopsOnTheFrameOfTheLineOrReportsTheTimeout) {
  TempDir dir;
  Result r =
      run(kSim, {"--build", CREAK_FIXTURE_BUILD, "--data-dir", (dir.path() / "data").string(), "-"},
          "start\n"
          "until \"no such line\" 0.5\n"
          "until \"User Created First Time\"\n"
          "quit\n");
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_EQ(
      lines_of(r, "ERROR"),
      (std::vector<std::string>{"line 2: no log line containing \"no such line\" within 0.5 s"}));
  auto logs = lines_of(r, "LOG");
  auto frame = [](const std::string& l) { return l.substr(0, l.find('\t')); };
  auto line = std::find_if(logs.begin(), logs.end(), [](const std::string& l) {
    return l.find("User Created First Time") != std::string::npos;
  });
  ASSERT_NE(line, logs.end());
  // The frame number is the field before the first tab. Other lines may follow the match within
  // its frame, so frames are compared, not positions.
  EXPECT_EQ(frame(logs.back()), frame(*line));  // no frame ran after it
}

// With no name generator the instances are numbered: /0 is the fixture build and /1 the shipped
// one.
INSTANTIATE_TEST_SUITE_P(Builds, LevelLoopSim,
                         ::testing::Values(std::string(CREAK_FIXTURE_BUILD),
                                           std::string(CREAK_SHIPPED_BUILD)));

}  // namespace
