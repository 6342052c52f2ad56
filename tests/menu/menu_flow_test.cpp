// The main menu, its panels and level selection in the shipped build, driven through creak-sim
// by presses on the real buttons, as a player would go through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;

// Runs the simulator as a child process on a command script and judges the game by the text it
// prints. MenuFlowTest::sim builds the command line and reduces the output to SimRun::events,
// where scene changes and log texts share one timeline, so a test checks order by comparing
// indices. Dumps and errors are read from the raw result through lines_of, and field cuts single
// values out of the dumped JSON. The tests check the exit code before anything else, since later
// checks mean little after a failed run.
const std::string kSim = CREAK_SIM;
const std::string kBuild = CREAK_BUILD;

// What a run printed, in order: scene changes as "SCENE name", log lines as their text.
struct SimRun {
  Result result;
  std::vector<std::string> events;

  // Returns events.size() when the event is absent, so a missing event ranks after every printed
  // one. Passing that size back as from searches nothing and returns it again.
  std::size_t find(const std::string& event, std::size_t from = 0) const {
    auto it = std::find(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(), event);
    return static_cast<std::size_t>(it - events.begin());
  }
  bool has(const std::string& event) const { return find(event) < events.size(); }
};

class MenuFlowTest : public ::testing::Test {
 protected:
  // Fills in the build and the test's own data folder, then appends args, so a test names only its
  // script. The input text becomes the child's standard input.
  SimRun sim(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> all = {"--build", kBuild, "--data-dir",
                                    (dir_.path() / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    SimRun run{creak_test::run(kSim, all, input), {}};
    for (const auto& line : run.result.lines) {
      // The prefix with its tab is six characters, so "SCENE\tMainMenu" becomes "SCENE MainMenu".
      if (line.rfind("SCENE\t", 0) == 0) run.events.push_back("SCENE " + line.substr(6));
      // The message follows the last tab: frame, times and level are dropped. A message that
      // itself holds a tab would keep only its last part.
      if (line.rfind("LOG\t", 0) == 0) run.events.push_back(line.substr(line.rfind('\t') + 1));
    }
    return run;
  }
  // The argument "-" makes the simulator read its commands from standard input instead of a file.
  SimRun script(const std::string& text) { return sim({"-"}, text); }

  // gtest builds a new fixture object for each test, so settings saved by one test do not reach
  // the next.
  TempDir dir_;
};

// Returns the raw text of the first value with this name, quotes included for strings, or "" when
// the name is absent. It suits flat values and arrays of numbers; a nested object would be cut at
// its first comma.
std::string field(const std::string& json, const std::string& name) {
  auto at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return "";
  // Steps over the name, its two quotes and the colon: for "scale" that is 5 + 3 = 8 characters.
  at += name.size() + 3;
  // For an array the search for the end starts at its closing bracket, so the commas inside are
  // passed over and [-580.0,0.0,0.0] comes back whole.
  return json.substr(at, json.find_first_of(",}", json[at] == '[' ? json.find(']', at) : at) - at);
}

TEST_F(MenuFlowTest, SplashMenuSettingsPlayLevelSelectionAndALevelButton) {
  SimRun r = sim({MENU_FLOW_SCRIPT});
  ASSERT_EQ(r.result.code, 0) << r.result.errors;
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(lines_of(r.result, "ERROR").empty()) << lines_of(r.result, "ERROR").front();

  auto scenes = lines_of(r.result, "SCENE");
  // Stops the test here if there are fewer than four scenes, because begin() + 4 below needs them.
  // Further scenes are allowed.
  ASSERT_GE(scenes.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 4),
            (std::vector<std::string>{"Splash", "MainMenu", "LevelSelection", "Loading"}));

  // The menu's start: both banners, in that order; the settings button asks for the big one
  // again.
  std::size_t menu = r.find("SCENE MainMenu");
  // find compares whole events, so this does not match the longer text that ends in the same
  // words.
  std::size_t small = r.find("Banner Show Hona Chahia", menu);
  std::size_t big = r.find(" big Banner Show Hona Chahia", menu);
  EXPECT_LT(small, big);
  // Starting one past the first match keeps the same event from being counted twice.
  EXPECT_LT(r.find(" big Banner Show Hona Chahia", big + 1), r.find("SCENE LevelSelection"));

  auto dumps = lines_of(r.result, "DUMP");
  // The dumps are told apart by their order in the script alone, so a dump added there shifts
  // these indices.
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(field(dumps[0], "position"), "[-580.0,0.0,0.0]");  // the card has slid in
  EXPECT_EQ(field(dumps[1], "active_self"), "false");          // and the panel has closed
  EXPECT_EQ(field(dumps[1], "scale"), "[0.0,0.0,0.0]");
  EXPECT_EQ(field(dumps[2], "SelectedLevel"), "1");

  // Play showed the interstitial loaded at the menu's start; level selection took the big
  // banner away before its first frame.
  std::size_t selection = r.find("SCENE LevelSelection");
  EXPECT_LT(r.find("SHOW AD XXX", menu), selection);
  EXPECT_LT(r.find("Banner Big Destroyed", selection), r.find("SCENE Loading"));
}

// Checks both sides of the limit: with 3 levels completed, button 4 works and button 5 is refused.
// The asset is changed before level selection loads.
TEST_F(MenuFlowTest, CompletedLevelsUnlockTheirButtonsAndLockedOnesRefuseThePress) {
  SimRun r = script(
      "start MainMenu\n"
      "set asset:GameData.LevelCompleted 3\n"
      "run 1\n"
      "call MainMenuHandler.PlayButtonClick\n"
      "run 0.5\n"
      "click Close\n"
      "click Level5Button\n"
      "click Level4Button\n"
      "run 0.2\n"
      "dump GameManager\n"
      "quit\n");
  ASSERT_EQ(r.result.code, 0) << r.result.errors;
  auto errors = lines_of(r.result, "ERROR");
  // A refused click is reported but does not end the run or change its exit code. Exactly one
  // error therefore also shows that the click on Level4Button was accepted.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Level5Button"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("not interactable"), std::string::npos) << errors[0];
  auto dumps = lines_of(r.result, "DUMP");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(field(dumps[0], "SelectedLevel"), "4");
  EXPECT_TRUE(r.has("SCENE Loading"));
}

TEST_F(MenuFlowTest, TutorialPagesWrapAfterFivePresses) {
  SimRun r = script(
      "start MainMenu\n"
      "run 1\n"
      "click TutorialButton\n"
      "run 0.5\n"
      "click TutorialNextButton\n"
      "click TutorialNextButton\n"
      "click TutorialNextButton\n"
      "click TutorialNextButton\n"
      "click TutorialNextButton\n"
      "dump object Page1\n"
      "dump object Page5\n"
      "quit\n");
  ASSERT_EQ(r.result.code, 0) << r.result.errors;
  EXPECT_TRUE(lines_of(r.result, "ERROR").empty()) << lines_of(r.result, "ERROR").front();
  std::size_t at = r.find("Tutorial check if condition1");
  // Each press logs a message and then the new page index, which runs 1, 2, 3, 4 and back to 0.
  // Each search starts at the previous match, so the texts must come in this order; if one is
  // missing, found equals events.size() and the check fails.
  for (const char* next : {"1", "Tutorial check if condition2", "2", "Tutorial check if condition3",
                           "3", "Tutorial check if condition4", "4", "ksdgfjksdfgsjkfgk", "0"}) {
    std::size_t found = r.find(next, at);
    EXPECT_GT(found, at) << next;
    EXPECT_LT(found, r.events.size()) << next;
    at = found;
  }
  auto dumps = lines_of(r.result, "DUMP");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(field(dumps[0], "active_self"), "true");
  EXPECT_EQ(field(dumps[1], "active_self"), "false");
}

// The first round closes the card with No and dumps it hidden; the second answers Yes. Each key is
// held over two frames so that the game has a frame in which to see it down.
TEST_F(MenuFlowTest, TheBackKeyBringsTheExitCardAndYesQuits) {
  SimRun r = script(
      "start MainMenu\n"
      "run 1\n"
      "key down Escape\n"
      "frames 2\n"
      "key up Escape\n"
      "run 0.6\n"
      "click ExitNoButton\n"
      "run 0.6\n"
      "dump object ExitBackGround\n"
      "key down Escape\n"
      "frames 2\n"
      "key up Escape\n"
      "run 0.6\n"
      "click ExitYesButton\n"
      "run 1\n"
      "dump object ExitBackGround\n");
  ASSERT_EQ(r.result.code, 0) << r.result.errors;
  EXPECT_TRUE(lines_of(r.result, "ERROR").empty()) << lines_of(r.result, "ERROR").front();
  auto dumps = lines_of(r.result, "DUMP");
  ASSERT_EQ(dumps.size(), 1u);  // the game quit before the last line
  EXPECT_EQ(field(dumps[0], "active_self"), "false");
}

TEST_F(MenuFlowTest, EveryPanelOpensAndClosesByItsOwnButton) {
  // One row per panel. The times are text because they are pasted into the script; they let the
  // opening or closing finish before the dump that follows.
  struct Panel {
    const char* open;
    const char* open_seconds;
    const char* close;
    const char* close_seconds;
    const char* root;
  };
  const Panel panels[] = {
      {"SettingsButton", "2.5", "SettingsBackButton", "3", "SettingPannel"},
      {"InfoButton", "1.5", "InfoBackButton", "1", "InfoPannel"},
      {"TutorialButton", "0.5", "TutorialCloseButton", "0.6", "TutorialPannel"},
      {"ChangeNameButton", "0.5", "NameCancelButton", "0.5", "ChangeNamePannel"},
      {"LeaderboardButton", "0.8", "LeaderboardCloseButton", "0.6", "LeaderBoardPannel"},
      {"StoreButton", "0.8", "StoreCloseButton", "0.6", "StorePannel"},
      {"ShareButton", "2.7", "ShareBackButton", "2", "SharePannel"},
  };
  std::string text = "start MainMenu\nrun 2\n";
  // All panels are tried in one session. Each row adds two dumps, one after opening and one after
  // closing, so the seven rows give 14.
  for (const Panel& p : panels) {
    text += std::string("click ") + p.open + "\nrun " + p.open_seconds + "\n";
    text += std::string("dump object ") + p.root + "\n";
    text += std::string("click ") + p.close + "\nrun " + p.close_seconds + "\n";
    text += std::string("dump object ") + p.root + "\n";
  }
  text += "click PlayButton\nrun 0.5\nclick Close\nrun 0.2\nquit\n";
  SimRun r = script(text);
  ASSERT_EQ(r.result.code, 0) << r.result.errors;
  auto errors = lines_of(r.result, "ERROR");
  EXPECT_TRUE(errors.empty()) << errors.front();
  auto dumps = lines_of(r.result, "DUMP");
  ASSERT_EQ(dumps.size(), 2 * std::size(panels));
  for (std::size_t i = 0; i < std::size(panels); ++i) {
    // Row i owns dumps 2i and 2i + 1: StorePannel, at index 5, is read from dumps 10 and 11.
    EXPECT_EQ(field(dumps[2 * i], "active_self"), "true") << panels[i].root << " opened";
    EXPECT_EQ(field(dumps[2 * i + 1], "active_self"), "false") << panels[i].root << " closed";
  }
  EXPECT_TRUE(r.has("SCENE LevelSelection"));  // nothing left over the menu's buttons
}

TEST_F(MenuFlowTest, AdSettingsOfAScriptApplyBeforeAndDuringTheRun) {
  SimRun r = script(
      "setting ads.first.fill 0\n"
      "start MainMenu\n"
      "run 1.5\n"
      "setting ads.first.fill 1\n"
      "run 3\n"
      "quit\n");
  ASSERT_EQ(r.result.code, 0) << r.result.errors;
  const std::size_t missed =
      r.find("HandleRewardBasedVideoFailedToLoad event received with message: No fill");
  // The retry is searched for after this point, so without the failed load the next check would
  // prove nothing.
  ASSERT_LT(missed, r.events.size());
  // Tried again after its wait, with the network filling again.
  EXPECT_LT(r.find("HandleRewardBasedVideoLoaded event received", missed), r.events.size());
}

}  // namespace
