// Plays each level of the shipped build through creak-sim, from the level button on, and checks
// how it ended: a won level reaches "LEVEL COMPLETE" with its panel up and the stored record's
// LevelCompleted raised to the level; a lost one reaches "LEVEL Failked" with the failed panel
// up, never completes, and leaves the record as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;
using nlohmann::json;

struct Play {
  int level;
  bool won;
  std::string script;
  // Substrings of the script's dumps, in order; the last dump is the result panel.
  std::vector<std::string> dumps;
  // Log lines the path passes through, in order.
  std::vector<std::string> path;
  // The one ERROR line the script may print: a walk cut short by the catch.
  std::string cut_short = {};
};

std::ostream& operator<<(std::ostream& out, const Play& p) { return out << p.script; }

const Play kPlays[] = {
    {1,
     true,
     "level_1_win.sim",
     {R"("name":"CoffageLight","path":"Level1/Cottage/CoffageLight","active_self":true)",
      R"("text":"Steal the doll, then the bear")", R"("name":"LevelCompletePannel")"},
     {"0 Objective Counter", "1 Objective Counter", "Grabber", "Grabber", "LEVEL COMPLETE"}},
    {1, false, "level_1_lose.sim", {R"("name":"LevelFailedPannel")"}, {"Catched", "LEVEL Failked"}},
    {2,
     true,
     "level_2_win.sim",
     {R"("name":"LevelCompletePannel")"},
     {"Grabber", "LEVEL COMPLETE"}},
    {2, false, "level_2_lose.sim", {R"("name":"LevelFailedPannel")"}, {"Catched", "LEVEL Failked"}},
    {6, true, "level_6_win.sim", {R"("name":"LevelCompletePannel")"}, {"LEVEL COMPLETE"}},
    {3,
     false,
     "level_3_lose.sim",
     {R"("name":"LevelFailedPannel")"},
     {"Catched", "LEVEL Failked"},
     R"(goto "FarHedge": the player takes no input now (its controls are switched off))"},
    {3,
     true,
     "level_3_win.sim",
     {R"("state":"Patrol")", R"("name":"LevelCompletePannel")"},
     {"Grabber", "items to steal are present..........", "Grabber", "LEVEL COMPLETE"}},
    {3,
     true,
     "level_3_gate.sim",
     {R"("name":"LevelCompletePannel")"},
     {"Game Complete Stats Run", "LEVEL COMPLETE"}},
    {3, true, "level_3_greenhouse.sim", {R"("name":"LevelCompletePannel")"}, {"LEVEL COMPLETE"}},
    {3,
     false,
     "level_3_heard.sim",
     {R"("name":"LevelFailedPannel")"},
     {"levelFailedHandler", "LEVEL Failked"},
     R"(goto "StudyDoor": the player takes no input now (its controls are switched off))"},
    {4,
     false,
     "level_4_lose.sim",
     {R"("name":"LevelFailedPannel")"},
     {"Catched", "LEVEL Failked"},
     R"(goto "FarBarrel": the player takes no input now (its controls are switched off))"},
    {4,
     true,
     "level_4_win.sim",
     {R"("name":"LevelCompletePannel")"},
     {"Grabber", "Grabber", "Grabber", "Check C=Grabber", "LEVEL COMPLETE"}},
    {4,
     false,
     "level_4_seen.sim",
     {R"("name":"LevelFailedPannel")"},
     {"levelFailedHandler", "LEVEL Failked"}},
    {4,
     false,
     "level_4_camera.sim",
     {R"("name":"LevelFailedPannel")"},
     {"Grabber", "Grabber", "CaughtByCamera", "LEVEL Failked"},
     R"(goto "CCTV": the player takes no input now (its controls are switched off))"},
    {5, false, "level_5_lose.sim", {R"("name":"LevelFailedPannel")"}, {"Catched", "LEVEL Failked"}},
    {6,
     false,
     "level_6_lose.sim",
     {R"("name":"LevelFailedPannel")"},
     {"Catched", "LEVEL Failked"},
     R"(goto "Pillar": the player takes no input now (its controls are switched off))"},
    {7, false, "level_7_lose.sim", {R"("name":"LevelFailedPannel")"}, {"Catched", "LEVEL Failked"}},
    {5,
     true,
     "level_5_win.sim",
     {R"("state":"Dead")", R"("name":"LevelCompletePannel")"},
     {"Child Triggered", "One MOre Dead", "grabObjec===0", "LEVEL COMPLETE"}},
    {5,
     false,
     "level_5_lose_keeper.sim",
     {R"("name":"LevelFailedPannel")"},
     {"levelFailedHandler", "LEVEL Failked"}},
    {7,
     false,
     "level_7_lose_wall.sim",
     {R"("name":"LevelFailedPannel")"},
     {"Catched", "LEVEL Failked"}},
    {7,
     true,
     "level_7_win.sim",
     {R"("EnemyAlive":false)", R"("name":"LevelCompletePannel")"},
     {"LEVEL COMPLETE"}},
};

std::vector<std::string> log_texts(const Result& r) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(r, "LOG")) out.push_back(l.substr(l.rfind('\t') + 1));
  return out;
}

int stored_levels_completed(const Result& r) {
  for (const std::string& l : lines_of(r, "SETTING"))
    if (l.rfind("\"GameData\"\t", 0) == 0)
      return json::parse(json::parse(l.substr(l.find('\t') + 1)).get<std::string>())
          .value("LevelCompleted", -1);
  return -1;
}

class LevelPlay : public ::testing::TestWithParam<Play> {};

TEST_P(LevelPlay, EndsInItsResultPanel) {
  const Play& play = GetParam();
  TempDir dir;
  Result r =
      run(CREAK_SIM, {"--build", CREAK_SHIPPED_BUILD, "--data-dir", (dir.path() / "data").string(),
                      std::string(CREAK_SCRIPTS) + "/" + play.script});
  ASSERT_EQ(r.code, 0) << r.errors;
  auto errors = lines_of(r, "ERROR");
  const std::string first_error = errors.empty() ? "(none)" : errors.front();
  if (play.cut_short.empty()) {
    EXPECT_TRUE(errors.empty()) << first_error;
  } else {
    ASSERT_EQ(errors.size(), 1u) << first_error;
    EXPECT_NE(errors.front().find(play.cut_short), std::string::npos) << errors.front();
  }
  for (const std::string& l : lines_of(r, "LOG"))
    EXPECT_EQ(l.find("\terror\t"), std::string::npos) << l;

  const auto logs = log_texts(r);
  auto at = logs.begin();
  for (const std::string& step : play.path) {
    at = std::find(at, logs.end(), step);
    ASSERT_NE(at, logs.end()) << "no \"" << step << "\" in its place along the path";
    ++at;
  }
  // The result comes up once: one line, so one report of the score.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "LEVEL COMPLETE"), play.won ? 1 : 0);
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "LEVEL Failked"), play.won ? 0 : 1);

  const auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), play.dumps.size());
  for (std::size_t i = 0; i < dumps.size(); ++i)
    EXPECT_NE(dumps[i].find(play.dumps[i]), std::string::npos) << dumps[i];
  const json panel = json::parse(dumps.back());
  EXPECT_TRUE(panel["active_in_hierarchy"].get<bool>()) << dumps.back();

  EXPECT_EQ(stored_levels_completed(r), play.won ? play.level : 0);
}

// The bungalow's boy walks his round on level 5: walking into the shut bedroom door swings it
// open on its hinge, and coming to the crib sets the baby drinking (its bottle tipped up).
TEST(LevelCharacters, TheBoyOpensTheBedroomDoorAndTheBabyDrinksWhenHeComesToTheCrib) {
  TempDir dir;
  Result r =
      run(CREAK_SIM, {"--build", CREAK_SHIPPED_BUILD, "--data-dir", (dir.path() / "data").string(),
                      std::string(CREAK_SCRIPTS) + "/level_5_nursery.sim"});
  ASSERT_EQ(r.code, 0) << r.errors;
  auto errors = lines_of(r, "ERROR");
  EXPECT_TRUE(errors.empty()) << errors.front();
  const auto logs = log_texts(r);
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "Child Triggered"), 1);

  const auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), 4u);
  EXPECT_EQ(json::parse(dumps[0])["Open"], 0) << dumps[0];
  EXPECT_EQ(json::parse(dumps[1])["Open"], 1) << dumps[1];
  // The door stands at rot 180 and opens by -100 degrees about its hinge.
  EXPECT_NEAR(json::parse(dumps[2])["rotation"][1].get<double>(), 80.0, 1.0) << dumps[2];
  // At rest the bottle lies flat; drinking tips it 60 degrees up.
  EXPECT_NEAR(json::parse(dumps[3])["rotation"][0].get<double>(), 300.0, 5.0) << dumps[3];
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlay, ::testing::ValuesIn(kPlays), [](const auto& info) {
  std::string name = info.param.script;
  name = name.substr(0, name.find('.'));
  return name;
});

}  // namespace
