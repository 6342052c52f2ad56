/*
 * Checks the link rules, the process-starting opener and the application services. The opener
 * tests run a small shell script in place of the system's program and read back what it received.
 * The service tests work on process-wide state, so they put the opener, quit handler, quit flag,
 * platform and environment variables back before they end. Log captures stand in for reading the
 * real log.
 */
#include "engine/app/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::app;
namespace fs = std::filesystem;

namespace {

using creak_test::read_file;
using creak_test::TempDir;

TEST(UrlPolicy, OnlyWebAndTheGamesAppLinksAreOpened) {
  const auto schemes = default_url_schemes();
  struct Case {
    std::string url;
    bool allowed;
  };
  // The refused rows cover a scheme outside the list, no colon at all, and a first character that
  // is not a letter ("-https", "1http"). The last row's length of 21 takes in the 20 characters up
  // to the slash plus the zero byte, which a plain literal would have cut off.
  const std::vector<Case> cases = {
      {"https://play.example.com/store/apps/details?id=com.example.game", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"fb://page/123456789", true},
      {"twitter://user?user_id=42", true},
      {"market://details?id=com.example.game", true},
      {"itms-apps://itunes.apple.com/app/id1", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"sms:+123", false},
      {"", false},
      {"--help", false},
      {"-https://x", false},
      {"/usr/bin/xterm", false},
      {"1http://x", false},
      {"https://example.com/\nsecond line", false},
      {std::string("https://example.com/\0x", 21), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!url_refusal(c.url, schemes).has_value(), c.allowed) << c.url;
  EXPECT_EQ(*url_refusal("file:///x", schemes),
            "links of the kind \"file:\" are not opened (allowed: http, https, fb, twitter, "
            "market, itms-apps)");
}

class SystemOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dir_.path() / "args";
    script_ = dir_.path() / "fake-opener";
    std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" << out_.string()
                           << "'\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" << out_.string()
                           << "'; done\n";
    // Includes the execute permission, without which the script could not be started.
    fs::permissions(script_, fs::perms::owner_all);
  }
  TempDir dir_;
  fs::path out_, script_;
};

TEST_F(SystemOpenerTest, PassesTheLinkAsOneArgumentWithoutAShell) {
  // A shell would run one of the touch commands in the link and create this file; its absence
  // shows that the text stayed plain data.
  const fs::path side_effect = dir_.path() / "pwned";
  const std::string url = "https://example.com/?q=a b;touch " + side_effect.string() +
                          "&x=$(touch " + side_effect.string() + ")'\"`id`";
  SystemUrlOpener opener(script_.string());
  ASSERT_TRUE(opener.open(url));
  // open() returns as soon as the child is started, so the output may not exist until the child
  // has been waited for.
  opener.wait_for_children();
  EXPECT_EQ(read_file(out_), "1\n[" + url + "]");
  EXPECT_FALSE(fs::exists(side_effect));
}

TEST_F(SystemOpenerTest, RefusedLinksNeverStartTheProgram) {
  SystemUrlOpener opener(script_.string());
  log::Capture capture;
  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  // Returns at once when no child was started; had one been, its output would be complete before
  // the next check.
  opener.wait_for_children();
  EXPECT_FALSE(fs::exists(out_));
  EXPECT_EQ(capture.texts(log::Level::Warning),
            std::vector<std::string>{"Refused to open \"file:///etc/passwd\": links of the kind "
                                     "\"file:\" are not opened (allowed: http, https, fb, "
                                     "twitter, market, itms-apps)."});
  capture.clear();
  EXPECT_FALSE(opener.open("https://x/\nrm"));
  // The newline is byte 0x0a and is logged as the four characters \x0a, which run straight into
  // the "rm" that follows.
  EXPECT_EQ(capture.texts(log::Level::Warning),
            std::vector<std::string>{"Refused to open \"https://x/\\x0arm\": a link cannot contain "
                                     "control characters."});
}

TEST_F(SystemOpenerTest, AMissingProgramIsReported) {
  SystemUrlOpener opener((dir_.path() / "no-such-program").string());
  log::Capture capture;
  EXPECT_FALSE(opener.open("https://example.com"));
  ASSERT_EQ(capture.texts(log::Level::Error).size(), 1u);
  // Only the start is compared, because the rest holds a temporary path and the system's own error
  // text.
  EXPECT_EQ(capture.texts(log::Level::Error)[0].rfind("Could not start ", 0), 0u);
}

TEST(AppServices, OpenUrlGoesThroughTheInstalledOpener) {
  log::Capture capture;
  set_url_opener(nullptr);
  EXPECT_FALSE(open_url("https://example.com"));
  EXPECT_EQ(capture.texts(log::Level::Error),
            std::vector<std::string>{
                "Cannot open \"https://example.com\": this build has no way to open links."});

  // This opener derives from UrlOpener directly, so no scheme check comes between open_url and the
  // recorded list.
  auto recording = std::make_shared<RecordingUrlOpener>();
  set_url_opener(recording);
  EXPECT_TRUE(open_url("fb://page/1"));
  EXPECT_EQ(recording->opened, std::vector<std::string>{"fb://page/1"});

  auto logging = std::make_shared<LoggingUrlOpener>();
  set_url_opener(logging);
  capture.clear();
  EXPECT_TRUE(open_url("market://details?id=x"));
  // The scheme is not in the default list, so launch() is never reached: the link is missing from
  // opened(), and its refusal is a warning, not an Info line.
  EXPECT_FALSE(open_url("ftp://x"));
  EXPECT_EQ(logging->opened(), std::vector<std::string>{"market://details?id=x"});
  EXPECT_EQ(capture.texts(log::Level::Info),
            std::vector<std::string>{"Opening URL: market://details?id=x"});
  set_url_opener(nullptr);
}

TEST(AppServices, QuitStopsTheWorldOrCallsTheInstalledHandler) {
  reset_quit_requested();
  {
    // With no handler installed, quit() falls through to World::current(). The inner scope ends
    // this world before the second half makes its own.
    World world;
    EXPECT_FALSE(world.quit_requested());
    quit();
    EXPECT_TRUE(world.quit_requested());
    EXPECT_TRUE(quit_requested());
  }
  reset_quit_requested();
  int calls = 0;
  set_quit_handler([&] { ++calls; });
  World world;
  quit();
  EXPECT_EQ(calls, 1);
  // The handler replaces the request to the world instead of adding to it.
  EXPECT_FALSE(world.quit_requested());
  // The handler refers to the local calls counter, so it must be gone before this test returns.
  set_quit_handler(nullptr);
  reset_quit_requested();
}

TEST(AppServices, PlatformNames) {
  // Holds only for a build whose kBuildPlatform is Linux and while no earlier test has left
  // another platform set.
  EXPECT_EQ(platform_name(), "Linux");
  const std::vector<std::pair<Platform, std::string>> names = {
      {Platform::Linux, "Linux"},     {Platform::Windows, "Windows"}, {Platform::MacOS, "macOS"},
      {Platform::Android, "Android"}, {Platform::IOS, "iOS"},         {Platform::Web, "Web"}};
  for (auto& [p, n] : names) {
    set_platform(p);
    EXPECT_EQ(platform(), p);
    EXPECT_EQ(platform_name(), n);
  }
  set_platform(Platform::Linux);
}

TEST(AppServices, DataDirectoryFollowsTheEnvironmentUntilSet) {
  // Remembers whether the variable existed as well as its text, so that restore can tell an empty
  // variable from an unset one.
  auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return std::pair<std::string, bool>(v ? v : "", v != nullptr);
  };
  auto restore = [](const char* name, const std::pair<std::string, bool>& v) {
    if (v.second)
      ::setenv(name, v.first.c_str(), 1);
    else
      ::unsetenv(name);
  };
  auto own = keep("CREAK_DATA_DIR"), xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
  ::unsetenv("CREAK_DATA_DIR");
  ::setenv("HOME", "/home/someone", 1);
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(default_data_dir(), fs::path("/home/someone/.local/share/creak"));
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(default_data_dir(), fs::path("/home/someone/.local/share/creak"));
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(default_data_dir(), fs::path("/xdg/data/creak"));
  ::setenv("CREAK_DATA_DIR", "/tmp/creak-own", 1);
  EXPECT_EQ(default_data_dir(), fs::path("/tmp/creak-own"));
  // CREAK_DATA_DIR is still set at this point, so the next check also shows that an explicit
  // directory wins over the environment.
  set_data_dir("/somewhere/else");
  EXPECT_EQ(data_dir(), fs::path("/somewhere/else"));
  restore("CREAK_DATA_DIR", own);
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

TEST(AppServices, TheSeedMakesTheRandomSequenceRepeatable) {
  set_random_seed(7);
  // Two draws are kept so that the order of the sequence is compared, not just its first number.
  auto a = random_engine()();
  auto b = random_engine()();
  set_random_seed(7);
  EXPECT_EQ(random_engine()(), a);
  EXPECT_EQ(random_engine()(), b);
  EXPECT_EQ(random_seed(), 7u);
}

}  // namespace
