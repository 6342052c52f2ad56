// Runs creak-sim (and its fixture build) as a child process on small fixture builds and checks
// the lines it prints and its exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;
namespace fs = std::filesystem;

// Runs two executables on small fixture builds and compares whole output lines, so a change in
// wording, number format or order shows up as a failure. SimTest::sim writes the script into the
// test's temporary folder and passes a data folder beside it, which repeated runs in one test
// share; the settings tests depend on that. The fixture runner supplies Greeter and the buttons,
// while the plain one shows what happens without them. A finished run exits with 0 even when
// commands failed, a failed check with 1, and a malformed script or bad option with 2.
const std::string kSim = CREAK_SIM;
const std::string kFixtureSim = CREAK_SIM_FIXTURE;
const fs::path kFixtures = CREAK_SIM_FIXTURES;

using Lines = std::vector<std::string>;

class SimTest : public ::testing::Test {
 protected:
  // Each call overwrites script.sim but leaves the data folder alone, so a second call in the same
  // test sees what the first one stored.
  Result sim(const std::string& fixture, const std::string& script,
             const std::string& program = kFixtureSim) {
    fs::path file = dir_.write("script.sim", script);
    return run(program, {"--build", (kFixtures / fixture / "build.json").string(), "--data-dir",
                         (dir_.path() / "data").string(), file.string()});
  }
  TempDir dir_;
};

TEST_F(SimTest, CallsSetsAndDumpsComponentsAndAssets) {
  Result r = sim("flow", R"(# a comment line
start
frames 1
call Greeter.Greet
call Menu:Greeter.SetCount 5
set Greeter.greeting "hi \"there\""   # a comment after a command
dump Greeter
set Greeter.count "x"
set asset:Data.Level 3
dump asset:Data
call Greeter.Fail
call Greeter.Nope
call Greeter.SetCount
dump object Label
call Greeter.Change Second
frames 1
dump Greeter
)");
  // Failed commands are printed as ERROR lines and skipped; they do not affect the exit code.
  EXPECT_EQ(r.code, 0) << r.errors;
  // An exception inside the game is a log line, while a command that cannot be carried out is an
  // ERROR with its line number. The scene change asked for in frame 1 happens in frame 2: the old
  // Greeter goes, then the new scene is announced. The new Greeter is destroyed before a further
  // frame could start it, so it logs only its end.
  EXPECT_EQ(
      r.lines,
      (Lines{
          "SCENE\tMenu",
          "LOG\t1\t0.017\t0.017\tinfo\tGreeter hello",
          "LOG\t1\t0.017\t0.017\tinfo\tGreeted 1",
          R"(DUMP	{"greeting":"hi \"there\"","count":5,"speed":1.5,"target":null,"data":"asset:Data"})",
          "ERROR\tline 8: \"count\" of Greeter must be a whole number, not the text \"x\".",
          R"(DUMP	{"Level":3,"Name":"first"})",
          "LOG\t1\t0.017\t0.017\terror\tException in Fail of Greeter on 'Menu': greeter failed",
          "ERROR\tline 12: Greeter has no method \"Nope\"",
          "ERROR\tline 13: Greeter.SetCount takes a whole number",
          R"(DUMP	{"name":"Label","path":"Label","active_self":true,"active_in_hierarchy":true,"tag":"Player","layer":"Default","position":[1.0,2.0,3.0],"rotation":[0.0,90.0,0.0],"scale":[2.0,2.0,2.0],"components":[]})",
          "LOG\t1\t0.017\t0.017\tinfo\tafter the change request",
          "LOG\t2\t0.033\t0.033\tinfo\tGreeter hi \"there\" goes",
          "SCENE\tSecond",
          R"(DUMP	{"greeting":"again","count":0,"speed":1.5,"target":null,"data":null})",
          "LOG\t2\t0.033\t0.033\tinfo\tGreeter again goes",
      }));
}

TEST_F(SimTest, BackgroundLoadingShowsItsProgressFrameByFrame) {
  Result r = sim("flow", "start Loading\nframes 8\n");
  EXPECT_EQ(r.code, 0) << r.errors;
  // Progress climbs by 0.2 a frame, reads 0.9 in frame 6, and in frame 7 the new scene has
  // replaced the Loader, so 1.000 is not printed. Frame 8 adds no line of its own; the last line
  // comes from the teardown.
  EXPECT_EQ(r.lines, (Lines{
                         "SCENE\tLoading",
                         "LOG\t1\t0.017\t0.017\tinfo\tprogress 0.000",
                         "LOG\t2\t0.033\t0.033\tinfo\tprogress 0.200",
                         "LOG\t3\t0.050\t0.050\tinfo\tprogress 0.400",
                         "LOG\t4\t0.067\t0.067\tinfo\tprogress 0.600",
                         "LOG\t5\t0.083\t0.083\tinfo\tprogress 0.800",
                         "LOG\t6\t0.100\t0.100\tinfo\tprogress 0.900",
                         "SCENE\tBig",
                         "LOG\t7\t0.117\t0.117\tinfo\tGreeter big",
                         "LOG\t8\t0.133\t0.133\tinfo\tGreeter big goes",
                     }));
}

TEST_F(SimTest, ClicksKeysAndPointerGoThroughTheInputDriver) {
  // No frames command is needed before the clicks, since a click runs frames itself. The two
  // pointer lines only queue their changes, and the frame after them handles both.
  Result r = sim("flow", R"(start
click Play
click Locked
click Nowhere
click Label
key down Escape
pointer down 100 50
pointer up 100 50
frames 1
)");
  EXPECT_EQ(r.code, 0) << r.errors;
  // The first click takes two frames: Greeter starts in frame 1 and is greeted in frame 2. Refused
  // clicks advance nothing, so the key is still logged in frame 2, and the queued press and
  // release give "Greeted 2" in frame 3.
  EXPECT_EQ(r.lines, (Lines{
                         "SCENE\tMenu",
                         "LOG\t1\t0.017\t0.017\tinfo\tGreeter hello",
                         "LOG\t2\t0.033\t0.033\tinfo\tGreeted 1",
                         "ERROR\tline 3: \"Locked\" cannot be clicked: it is not interactable",
                         "ERROR\tline 4: no active object is named \"Nowhere\"",
                         "ERROR\tline 5: no active object named \"Label\" carries a button",
                         "LOG\t2\t0.033\t0.033\tinfo\tkey Escape down",
                         "LOG\t3\t0.050\t0.050\tinfo\tGreeted 2",
                         "LOG\t3\t0.050\t0.050\tinfo\tGreeter hello goes",
                     }));
}

TEST_F(SimTest, WithoutAnInputDriverInputCommandsAreErrorsAndTheRunGoesOn) {
  // A scene can be started by name or by index: "start 1" loads Second. The last line comes after
  // quit and must leave no trace in the output.
  Result r = sim("plain", R"(start
key down Escape
pointer down 1 2
click Anything
dump object "Main Camera"
start Nope
start 1
quit
start 0
)",
                 kSim);
  EXPECT_EQ(r.code, 0) << r.errors;
  // A scene missing from the build is reported twice, by the game's log and by the runner, and the
  // script then carries on.
  EXPECT_EQ(
      r.lines,
      (Lines{
          "SCENE\tFirst",
          "ERROR\tline 2: key needs an input driver, and this build has none",
          "ERROR\tline 3: pointer needs an input driver, and this build has none",
          "ERROR\tline 4: click needs an input driver, and this build has none",
          R"(DUMP	{"name":"Main Camera","path":"Main Camera","active_self":true,"active_in_hierarchy":true,"tag":"MainCamera","layer":"Default","position":[0.0,1.0,-10.0],"rotation":[0.0,0.0,0.0],"scale":[1.0,1.0,1.0],"components":[]})",
          "LOG\t0\t0.000\t0.000\terror\tScene \"Nope\" cannot be loaded: it is not in the build.",
          "ERROR\tline 6: the scene \"Nope\" could not be loaded (the log says why)",
          "SCENE\tSecond",
      }));
}

TEST_F(SimTest, StoredSettingsAreWrittenKeptBetweenRunsAndListed) {
  // The value mixes a non-ASCII letter, quotes, a newline and a tab, so that escaping is tested
  // both in the script and in the listing.
  Result first = sim("plain", R"(setting name "Zoë \"Q\"\nline\ttab"
setting volume 0.25
setting count 3
setting "key with spaces" "x"
settings
)",
                     kSim);
  EXPECT_EQ(first.code, 0) << first.errors;
  // The listing is sorted by key, not by the order of setting, and keeps the type: numbers stand
  // bare, texts are quoted.
  const Lines listing = {
      "SETTING\t\"count\"\t3",
      "SETTING\t\"key with spaces\"\t\"x\"",
      "SETTING\t\"name\"\t\"Zoë \\\"Q\\\"\\nline\\ttab\"",
      "SETTING\t\"volume\"\t0.25",
  };
  EXPECT_EQ(first.lines, listing);
  EXPECT_TRUE(fs::exists(dir_.path() / "data" / "settings.json"));
  // This script sets nothing, so equal output means the values came from the file the first run
  // wrote.
  Result second = sim("plain", "settings\n", kSim);
  EXPECT_EQ(second.lines, listing);
  // What the game stores itself is saved too.
  Result third = sim("flow", "start\ncall Greeter.Store \"from the game\"\nquit\n");
  EXPECT_EQ(third.code, 0) << third.errors;
  Result fourth = sim("plain", "settings\n", kSim);
  ASSERT_EQ(fourth.lines.size(), 5u);
  // "greeter" sorts between "count" and "key with spaces", hence index 1 of the five.
  EXPECT_EQ(fourth.lines[1], "SETTING\t\"greeter\"\t\"from the game\"");
}

TEST_F(SimTest, ACorruptSettingsFileIsReportedAndTheRunStartsFromDefaults) {
  fs::create_directories(dir_.path() / "data");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // child starts.
  std::ofstream(dir_.path() / "data" / "settings.json") << "{ broken";
  Result r = sim("plain", "settings\n", kSim);
  EXPECT_EQ(r.code, 0) << r.errors;
  const std::string file = (dir_.path() / "data" / "settings.json").string();
  // The log line is the whole output: the settings command lists nothing, because no stored value
  // survived.
  EXPECT_EQ(r.lines, (Lines{"LOG\t0\t0.000\t0.000\terror\tThe stored settings in \"" + file +
                            "\" cannot be read (it is not valid JSON); the file was moved to \"" +
                            file + ".corrupt\" and the game starts from default settings."}));
  // The broken file is kept byte for byte under its new name.
  EXPECT_EQ(read_file(file + ".corrupt"), "{ broken");
}

TEST_F(SimTest, AMalformedLineStopsTheRunBeforeItStarts) {
  Result r = sim("plain", "start\njmp\nrun soon\nrun 1\n", kSim);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.lines, (Lines{"ERROR\tline 2: unknown command \"jmp\"",
                            "ERROR\tline 3: run takes one number of seconds, 0 or more"}));
}

// Standard input is carried out as it is read, so the lines before the bad one have taken effect.
// The run stops there: Greet is not called, but the world is still torn down and the exit code is
// 2.
TEST_F(SimTest, StandardInputRunsLineByLine) {
  Result r = run(kFixtureSim,
                 {"--build", (kFixtures / "flow" / "build.json").string(), "--data-dir",
                  (dir_.path() / "data").string(), "-"},
                 "start\nframes 1\nbogus\ncall Greeter.Greet\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.lines, (Lines{"SCENE\tMenu", "LOG\t1\t0.017\t0.017\tinfo\tGreeter hello",
                            "ERROR\tline 3: unknown command \"bogus\"",
                            "LOG\t1\t0.017\t0.017\tinfo\tGreeter hello goes"}));
}

TEST_F(SimTest, TheGameAskingToQuitEndsTheRun) {
  // The dump after the quit request must print nothing, and a quit by the game counts as a normal
  // end with code 0.
  Result r = sim("flow", "start\nframes 1\ncall Greeter.Quit\ndump Greeter\n");
  EXPECT_EQ(r.code, 0) << r.errors;
  EXPECT_EQ(r.lines, (Lines{"SCENE\tMenu", "LOG\t1\t0.017\t0.017\tinfo\tGreeter hello",
                            "LOG\t1\t0.017\t0.017\tinfo\tGreeter hello goes"}));
}

TEST_F(SimTest, LinksAreOpenedOnlyWhenAllowedAndNeverForReal) {
  Result r = sim("flow",
                 "start\ncall Greeter.Open https://example.com/a?b=1\n"
                 "call Greeter.Open file:///etc/passwd\n");
  EXPECT_EQ(r.code, 0) << r.errors;
  // Four lines: the scene, one line for each link, and Greeter's farewell. No frame is run, so the
  // links are logged at frame 0.
  ASSERT_EQ(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[1], "LOG\t0\t0.000\t0.000\tinfo\tOpening URL: https://example.com/a?b=1");
  EXPECT_EQ(
      r.lines[2],
      "LOG\t0\t0.000\t0.000\twarning\tRefused to open \"file:///etc/passwd\": links of the "
      "kind \"file:\" are not opened (allowed: http, https, fb, twitter, market, itms-apps).");
}

TEST_F(SimTest, RunsAreDeterministicAndTheStepIsAnOption) {
  const std::string script = "start Loading\nrun 0.2\ndump object Big\n";
  Result a = sim("flow", script);
  // Removes what the first run may have saved, so both runs start from the same state.
  fs::remove_all(dir_.path() / "data");
  Result b = sim("flow", script);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.lines, b.lines);
  // Guards against two outputs that agree only because both are nearly empty.
  EXPECT_GT(a.lines.size(), 8u);

  fs::path file = dir_.write("step.sim", "start\nframes 2\n");
  // With a step of 0.25 the first frame is stamped 0.250 instead of the default 0.017.
  Result slow =
      run(kFixtureSim, {"--step", "0.25", "--build", (kFixtures / "flow" / "build.json").string(),
                        "--data-dir", (dir_.path() / "data").string(), file.string()});
  ASSERT_GE(slow.lines.size(), 2u);
  EXPECT_EQ(slow.lines[1], "LOG\t1\t0.250\t0.250\tinfo\tGreeter hello");
}

TEST_F(SimTest, WithoutADataFolderAFreshOneIsMadeAndPrintedFirstAndRemovedAtTheEnd) {
  fs::path file = dir_.write("s.sim", "setting a 1\n");
  const std::string build = (kFixtures / "plain" / "build.json").string();
  Result r = run(kSim, {"--build", build, file.string()});
  EXPECT_EQ(r.code, 0) << r.errors;
  ASSERT_EQ(r.lines.size(), 1u);
  ASSERT_EQ(r.lines[0].rfind("DATA\t", 0), 0u);
  // Cuts off "DATA" and its tab, five characters, to get the folder's path, which must be gone
  // once the process has ended.
  EXPECT_FALSE(fs::exists(r.lines[0].substr(5)));

  Result kept = run(kSim, {"--build", build, "--keep-data", file.string()});
  EXPECT_EQ(kept.code, 0) << kept.errors;
  ASSERT_EQ(kept.lines.size(), 1u);
  fs::path data = kept.lines[0].substr(5);
  EXPECT_TRUE(fs::exists(data / "settings.json"));
  // With --keep-data the runner leaves its folder behind, and it lies outside dir_, so the test
  // removes it itself.
  fs::remove_all(data);
}

TEST_F(SimTest, CheckValidatesTheWholeBuild) {
  // No script is given: --check loads the build's files, prints a summary and exits.
  Result good =
      run(kFixtureSim, {"--check", "--build", (kFixtures / "flow" / "build.json").string()});
  EXPECT_EQ(good.code, 0);
  EXPECT_EQ(good.lines, (Lines{"CHECK\tok: 4 scenes, 1 shared assets"}));

  Result bad =
      run(kFixtureSim, {"--check", "--build", (kFixtures / "bad" / "build.json").string()});
  EXPECT_EQ(bad.code, 1);
  // Checking goes on after a problem, so one pass reports all six. Each line names the file and
  // the path inside it, with indices from 0: /scenes/2 is the third scene.
  EXPECT_EQ(bad.lines,
            (Lines{
                "PROBLEM\tbuild.json#/scenes/2: The scene file \"missing.json\" does not exist.",
                "PROBLEM\tassets/data.json#/Level: \"Level\" of Record must be a whole number, not "
                "the text \"high\".",
                "PROBLEM\tone.json#/objects/0/components/0/count: \"count\" of Greeter must be a "
                "whole number, not 1.5.",
                "PROBLEM\tone.json#/objects/0/components/0/target: \"target\" of Greeter refers to "
                "\"@nobody\", but no object in this scene has the id \"nobody\".",
                "PROBLEM\ttwo.json#/objects/0/include: The included file \"nope.json\" does not "
                "exist.",
                "PROBLEM\ttwo.json#/objects/1/tag: The tag \"Nope\" is not one of the project's "
                "tags.",
                "CHECK\t6 problems",
            }));
}

TEST_F(SimTest, UsageErrorsExitWithTwo) {
  // The first list spells out its type so that the compiler can deduce the element type for the
  // others.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--step", "0"}, {"--seed", "x"}, {"--frobnicate"}, {"a", "b"}}) {
    Result r = run(kSim, args);
    EXPECT_EQ(r.code, 2);
    // Usage errors go to the error stream only, so a program reading the normal output sees
    // nothing.
    EXPECT_TRUE(r.lines.empty());
    EXPECT_NE(r.errors.find("usage: creak-sim"), std::string::npos);
  }
  // Asked for on purpose, the same usage text goes to normal output and the exit code is 0.
  Result help = run(kSim, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.lines[0].rfind("usage: creak-sim", 0), 0u);
}

}  // namespace
