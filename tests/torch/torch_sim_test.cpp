// The torch of the shipped gameplay scene as a player meets it: shining when the level starts,
// switched off by T, on again by the HUD's torch button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/run_process.h"

namespace {

using namespace creak_test;
using nlohmann::json;

TEST(TorchSim, TheKeyAndTheHudButtonSwitchTheTorch) {
  TempDir dir;
  Result r =
      run(CREAK_SIM, {"--build", CREAK_SHIPPED_BUILD, "--data-dir", (dir.path() / "data").string(),
                      std::string(CREAK_SCRIPTS) + "/torch.sim"});
  ASSERT_EQ(r.code, 0) << r.errors;
  auto errors = lines_of(r, "ERROR");
  EXPECT_TRUE(errors.empty()) << errors.front();
  auto dumps = lines_of(r, "DUMP");
  ASSERT_EQ(dumps.size(), 5u);
  // The torch component, then (after the key and after the button) its object with its light.
  EXPECT_TRUE(json::parse(dumps[0])["on"].get<bool>());
  EXPECT_FALSE(json::parse(dumps[1])["on"].get<bool>());
  auto light_of = [](const std::string& dump) {
    const json object = json::parse(dump);
    for (const json& c : object["components"])
      if (c["type"] == "Light") return c;
    return json();
  };
  json off = light_of(dumps[2]);
  EXPECT_EQ(off["enabled"], false);
  EXPECT_EQ(off["light_type"], "Spot");
  EXPECT_EQ(off["shadows"], "Soft");
  EXPECT_TRUE(json::parse(dumps[3])["on"].get<bool>());
  EXPECT_EQ(light_of(dumps[4])["enabled"], true);
  EXPECT_EQ(json::parse(dumps[4])["path"], "Player/Head/Torch");
}

}  // namespace
