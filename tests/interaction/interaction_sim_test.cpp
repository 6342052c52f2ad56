// Plays lever_and_door.sim on the fixture house and checks what the runner printed: the
// player walks to the lever and looks at it, the interact button shows and its key powers
// the house and moves the objective on; then the door button opens the north door.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/game_services.h"
#include "tests/support/sim_run.h"
#include "tests/support/source_tree.h"

namespace {

using nlohmann::json;

using creak_test::source_dir;

using creak_test::SimRun;

SimRun play(const std::string& script) {
  engine::sim::Options options;
  options.build = source_dir() / "tests/interaction/fixture/build.json";
  options.script = script;
  return creak_test::run_sim(options, game_app::game_hooks());
}

bool logged(const SimRun& run, const std::string& text) {
  for (const auto& line : run.logs)
    if (line.size() >= text.size() &&
        line.compare(line.size() - text.size(), text.size(), text) == 0)
      return true;
  return false;
}

TEST(InteractionScenario, TheLeverPowersTheHouseAndTheDoorButtonOpensTheDoor) {
  SimRun run = play((source_dir() / "tests/interaction/lever_and_door.sim").string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.errors.empty()) << run.errors.front();
  for (const auto& line : run.logs) EXPECT_EQ(line.find("\terror\t"), std::string::npos) << line;
  EXPECT_EQ(run.arrivals, (std::vector<std::string>{"Lever", "Door"}));
  ASSERT_EQ(run.dumps.size(), 9u);
  EXPECT_EQ(run.dumps[0]["text"], "Find the lever and pull it") << run.dumps[0].dump();

  // Looking at the lever: the interact button is up and the dot is red.
  EXPECT_TRUE(run.dumps[1]["active_self"].get<bool>()) << run.dumps[1].dump();
  EXPECT_EQ(run.dumps[2]["color"], json::parse("[1.0, 0.0, 0.0, 1.0]")) << run.dumps[2].dump();
  EXPECT_TRUE(logged(run, "LeverIn check"));
  // The press: the interactables come on, the light too, and the objective moves on.
  EXPECT_TRUE(run.dumps[3]["active_self"].get<bool>()) << run.dumps[3].dump();
  EXPECT_TRUE(run.dumps[4]["active_self"].get<bool>()) << run.dumps[4].dump();
  EXPECT_EQ(run.dumps[5]["text"], "Open the north door") << run.dumps[5].dump();

  // At the door: the door button is up; its press swings the door open.
  EXPECT_TRUE(run.dumps[6]["active_self"].get<bool>()) << run.dumps[6].dump();
  EXPECT_EQ(run.dumps[7]["Open"], 1) << run.dumps[7].dump();
  EXPECT_TRUE(logged(run, "DoorIn check"));
  EXPECT_NEAR(run.dumps[8]["rotation"][1].get<double>(), 90.0, 0.5) << run.dumps[8].dump();
}

}  // namespace
