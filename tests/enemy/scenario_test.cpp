// The clown end to end through creak-sim: it patrols its posts, the player walks into its sight,
// it runs the player down, "Catched" is logged and the level-failed panel follows 4.2 s of real
// time later.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;
namespace fs = std::filesystem;

const std::string kSim = CREAK_SIM;
const fs::path kFixtures = CREAK_ENEMY_FIXTURES;

struct LogLine {
  long frame = 0;
  double time = 0, realtime = 0;
  std::string level, text;
};

std::vector<LogLine> logs(const Result& r) {
  std::vector<LogLine> out;
  for (const auto& l : r.lines) {
    if (l.rfind("LOG\t", 0) != 0) continue;
    std::vector<std::string> f;
    std::size_t at = 4;
    for (int i = 0; i < 4; ++i) {
      std::size_t tab = l.find('\t', at);
      f.push_back(l.substr(at, tab - at));
      at = tab + 1;
    }
    out.push_back({std::stol(f[0]), std::stod(f[1]), std::stod(f[2]), f[3], l.substr(at)});
  }
  return out;
}

std::vector<std::string> starting(const Result& r, const std::string& word) {
  std::vector<std::string> out;
  for (const auto& l : r.lines)
    if (l.rfind(word + "\t", 0) == 0) out.push_back(l.substr(word.size() + 1));
  return out;
}

TEST(ClownScenario, ThePlayerWalksIntoItsSightIsCaughtAndTheLevelFails) {
  TempDir dir;
  fs::path script = dir.write("catch.sim", R"(start
frames 2
dump EnemyScript
goto Pantry 30
dump EnemyScript
dump object LevelFailedPannel
run 4.1
dump object LevelFailedPannel
run 0.2
dump object LevelFailedPannel
)");
  Result r = run(kSim, {"--build", (kFixtures / "level" / "build.json").string(), "--data-dir",
                        (dir.path() / "data").string(), script.string()});
  ASSERT_EQ(r.code, 0) << r.errors;

  const auto lines = logs(r);
  auto first = [&](const std::string& text) -> const LogLine* {
    for (const auto& l : lines)
      if (l.text == text) return &l;
    return nullptr;
  };
  int catches = 0;
  for (const auto& l : lines) catches += l.text == "Catched";
  EXPECT_EQ(catches, 1);
  const LogLine* caught = first("Catched");
  const LogLine* post = first("current WayPoint up");
  ASSERT_TRUE(caught);
  ASSERT_TRUE(post);
  EXPECT_LT(post->frame, caught->frame);  // it was walking its posts before it saw the player
  // Until the catch the game ran at full speed.
  EXPECT_NEAR(caught->time, caught->realtime, 1e-3);

  const auto dumps = starting(r, "DUMP");
  ASSERT_EQ(dumps.size(), 5u);
  auto clown_before = nlohmann::json::parse(dumps[0]);
  auto clown_after = nlohmann::json::parse(dumps[1]);
  EXPECT_EQ(clown_before["currentState"], "Patrolling");
  EXPECT_EQ(clown_after["currentState"], "Catch");
  EXPECT_EQ(clown_after["PlayerCaptured"], true);
  // The catch hid the player's rig, which ends the walk there and then.
  const auto errors = starting(r, "ERROR");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("goto \"Pantry\": there is no player rig"), std::string::npos)
      << errors[0];

  EXPECT_EQ(nlohmann::json::parse(dumps[2])["active_self"], false);
  EXPECT_EQ(nlohmann::json::parse(dumps[3])["active_self"], false);  // 4.1 s after the catch
  EXPECT_EQ(nlohmann::json::parse(dumps[4])["active_self"], true);   // 4.3 s after it
}

}  // namespace
