// The runner's goto and face commands on a small house: the bot walks the player round a wall
// to an object and turns the view onto another, through the same keys and mouse as a person.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;
namespace fs = std::filesystem;

const std::string kSim = CREAK_SIM;
const fs::path kFixtures = CREAK_SIM_FIXTURES;

class BotTest : public ::testing::Test {
 protected:
  Result sim(const std::string& script) {
    fs::path file = dir_.write("script.sim", script);
    return run(kSim, {"--build", (kFixtures / "house" / "build.json").string(), "--data-dir",
                      (dir_.path() / "data").string(), file.string()});
  }
  static std::vector<std::string> starting(const Result& r, const std::string& word) {
    std::vector<std::string> out;
    for (const auto& l : r.lines)
      if (l.rfind(word + "\t", 0) == 0) out.push_back(l.substr(word.size() + 1));
    return out;
  }
  TempDir dir_;
};

TEST_F(BotTest, GotoWalksRoundTheWallAndFaceTurnsTheViewOntoTheObject) {
  Result r = sim(R"(start
frames 2
goto Chest 20
dump object Player
face Lamp
dump FirstPersonController
dump object Head
)");
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_TRUE(starting(r, "ERROR").empty()) << starting(r, "ERROR")[0];
  auto arrived = starting(r, "ARRIVED");
  ASSERT_EQ(arrived.size(), 1u);
  ASSERT_EQ(arrived[0].rfind("Chest\t", 0), 0u) << arrived[0];
  const double took = std::stod(arrived[0].substr(6));
  // Straight across is 11 units through the wall; round its end it is over 14, at 2.2 u/s.
  EXPECT_GT(took, 14 / 2.2);
  EXPECT_LT(took, 20);

  auto dumps = starting(r, "DUMP");
  ASSERT_EQ(dumps.size(), 3u);
  auto player = nlohmann::json::parse(dumps[0]);
  const auto& p = player["position"];
  const float px = p[0], pz = p[2];
  EXPECT_LE(std::hypot(px - 5.0f, pz - 3.0f), 1.0f);
  EXPECT_GT(px, 0.2f);  // it went round, not through

  auto rig = nlohmann::json::parse(dumps[1]);
  auto head = nlohmann::json::parse(dumps[2]);
  const auto& eye = head["position"];
  const float dx = 4 - float(eye[0]), dy = 2.6f - float(eye[1]), dz = -6 - float(eye[2]);
  const float want_yaw = std::atan2(dx, dz) * 180 / 3.14159265f;
  const float want_pitch = -std::atan2(dy, std::hypot(dx, dz)) * 180 / 3.14159265f;
  float yaw_off = std::fmod(float(rig["yaw"]) - want_yaw + 540.0f, 360.0f) - 180.0f;
  EXPECT_NEAR(yaw_off, 0, 0.6f);
  EXPECT_NEAR(float(rig["pitch"]), want_pitch, 0.6f);
  EXPECT_LT(float(rig["pitch"]), 0);  // the lamp hangs above the eye
}

TEST_F(BotTest, GotoAndFaceSayWhyWhenTheyCannot) {
  Result r = sim(R"(start
frames 2
goto Garden 10
goto Nobody
goto Chest 0.5
face Attic
face Nobody
)");
  ASSERT_EQ(r.code, 0) << r.errors;
  EXPECT_TRUE(starting(r, "ARRIVED").empty());
  auto errors = starting(r, "ERROR");
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0].rfind("line 3: goto \"Garden\": it cannot be reached", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1], "line 4: no active object is named \"Nobody\"");
  EXPECT_EQ(errors[2], "line 5: goto \"Chest\": not there after 0.5 s");
  EXPECT_EQ(errors[3], "line 6: face \"Attic\": it lies beyond the view's pitch limits");
  EXPECT_EQ(errors[4], "line 7: no active object is named \"Nobody\"");
}

}  // namespace
