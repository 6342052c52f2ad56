/*
 * Runs parse_desktop_options on command lines built in memory and checks the resulting options,
 * the help flag and the error texts, without opening a window. Each test goes through the parse
 * helper, which builds the argv, and errors are matched by a fragment, so the rest of a message
 * may change freely.
 */
#include <gtest/gtest.h>

#include "apps/desktop/desktop_app.h"

namespace platform {
namespace {

// args is a copy because argv points into its strings, which must stay alive and writable until
// the parser returns. The program name is inserted before the pointers are collected, since
// inserting could move the strings. The closing null is not counted in argc, as in a real main.
bool parse(std::vector<std::string> args, DesktopOptions& o, bool& help, std::string& error) {
  args.insert(args.begin(), "creak");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_desktop_options(static_cast<int>(args.size()), argv.data(), o, help, error);
}

TEST(DesktopOptions, DefaultsToAPersonsGameInA1280By720Window) {
  DesktopOptions o;
  // Starts as true to show that the parser clears it.
  bool help = true;
  std::string error;
  ASSERT_TRUE(parse({}, o, help, error)) << error;
  EXPECT_FALSE(help);
  EXPECT_TRUE(o.interactive());
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.run.build.filename(), "build.json");
  EXPECT_FALSE(o.run.data_dir);
  EXPECT_FALSE(o.screenshot);
  EXPECT_TRUE(o.vsync);
}

TEST(DesktopOptions, ReadsEveryOption) {
  DesktopOptions o;
  bool help = false;
  std::string error;
  // --data-dir uses the joined form with an equals sign and --build the form with a separate
  // value, so both are covered.
  ASSERT_TRUE(parse({"--build", "fixtures/build.json", "--data-dir=/tmp/d", "--size", "800x600",
                     "--script", "menu.sim", "--screenshot", "shot.png", "--after", "1.5", "--step",
                     "0.02", "--seed", "9", "--gles", "--no-vsync"},
                    o, help, error))
      << error;
  EXPECT_EQ(o.run.build, "fixtures/build.json");
  EXPECT_EQ(*o.run.data_dir, "/tmp/d");
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_TRUE(o.script);
  EXPECT_EQ(o.run.script, "menu.sim");
  EXPECT_EQ(*o.screenshot, "shot.png");
  EXPECT_DOUBLE_EQ(o.after, 1.5);
  EXPECT_DOUBLE_EQ(o.run.step, 0.02);
  EXPECT_EQ(o.run.seed, 9u);
  EXPECT_TRUE(o.gles);
  EXPECT_FALSE(o.vsync);
  EXPECT_FALSE(o.interactive());
}

TEST(DesktopOptions, RefusesWhatItCannotUse) {
  // Among the sizes, "1280" has no x, 0 is below the minimum of 16, and "1280x720x3" has text left
  // after the height.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--size", "1280"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "0x720"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "1280x720x3"}, "--size needs WIDTHxHEIGHT"},
      {{"--after", "2"}, "--after goes with --screenshot"},
      {{"--screenshot", "a.png", "--after", "-1"}, "--after needs a number of seconds"},
      {{"--step", "0"}, "--step needs a number of seconds above 0"},
      {{"--seed", "x"}, "--seed needs a whole number"},
      {{"--script"}, "--script needs a script file"},
      {{"--data-dir="}, "--data-dir needs a folder"},
      {{"--fullscreen"}, "unknown option --fullscreen"},
      {{"--backend", "localhost:8080"},
       "--backend needs an http:// or https:// address, not \"localhost:8080\""},
      {{"menu.sim"}, "unknown option menu.sim"},
  };
  for (const Case& c : cases) {
    DesktopOptions o;
    bool help = false;
    std::string error;
    EXPECT_FALSE(parse(c.args, o, help, error)) << c.args[0];
    EXPECT_NE(error.find(c.says), std::string::npos) << c.args[0] << ": " << error;
  }
}

TEST(DesktopOptions, HelpIsNotAnError) {
  DesktopOptions o;
  bool help = false;
  std::string error;
  EXPECT_TRUE(parse({"--help"}, o, help, error));
  EXPECT_TRUE(help);
  EXPECT_NE(desktop_usage().find("--screenshot FILE"), std::string::npos);
}

}  // namespace
}  // namespace platform
