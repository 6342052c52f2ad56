/*
 * Tests Device against real files in a temporary directory: how the device id is made, kept and
 * repaired, what the host reports, the local player's sign-in and the package list. A test builds
 * a Device, changes the files or settings behind it, and builds another on the same directory to
 * play the next run of the program. The tests share only the fixture, which gives each of them its
 * own directory.
 */
#include "sdk/device/device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "sdk/device/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace sdk::device {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() : root_(temp_.path()) {}

  // Upper case and a trailing newline both fail here, matching the form that load_or_create_id
  // accepts for an empty prefix.
  static bool is_hex_id(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
  }

  // Declared before root_, because members are initialised in this order and root_ is taken from
  // temp_.path().
  const creak_test::TempDir temp_{"creak-device"};
  std::filesystem::path root_;
};

TEST_F(DeviceTest, UniqueIdIsMadeOnceAndKept) {
  const auto data = root_ / "data" / "nested";  // made when missing
  const std::string id = Device(data).unique_id();
  EXPECT_TRUE(is_hex_id(id)) << id;
  // The first Device was a temporary and is gone, so this id can only have come from the files.
  EXPECT_EQ(Device(data).unique_id(), id);
  EXPECT_EQ(read_file(data / "device_id"), id);
  EXPECT_NE(Device(root_ / "elsewhere").unique_id(), id);
}

TEST_F(DeviceTest, ADamagedOrLostIdIsRestoredFromItsCopyAndSaysSo) {
  const std::string id = Device(root_).unique_id();
  const auto file = root_ / "device_id";
  const auto copy = root_ / "device_id.copy";
  EXPECT_EQ(read_file(copy), id);
  // `line` is a part of the one message the repair must log, or nullptr when the repair is silent.
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* line;
  };
  const Case cases[] = {
      {"empty", [&] { write_file_atomically(file, ""); }, "was damaged; restored from its copy"},
      {"text", [&] { write_file_atomically(file, "not an id"); }, "was damaged"},
      {"upper case", [&] { write_file_atomically(file, "0123456789ABCDEF0123456789ABCDEF"); },
       "was damaged"},
      {"newline", [&] { write_file_atomically(file, id + "\n"); }, "was damaged"},
      {"gone", [&] { std::filesystem::remove(file); }, "was missing; restored from its copy"},
      {"copy damaged", [&] { write_file_atomically(copy, "x"); }, "copy of device_id was damaged"},
      {"copy gone", [&] { std::filesystem::remove(copy); }, nullptr},
  };
  // The cases build on each other: each one starts from the two good files that the repair before
  // it left, which the checks on file and copy confirm.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    // Starts after the damage is done, so it holds only what building the Device logs.
    engine::log::Capture log;
    EXPECT_EQ(Device(root_).unique_id(), id);
    EXPECT_EQ(read_file(file), id);
    EXPECT_EQ(read_file(copy), id);
    if (c.line) {
      // ASSERT rather than EXPECT, since the next lines index texts()[0].
      ASSERT_EQ(log.texts().size(), 1u);
      EXPECT_NE(log.texts()[0].find(c.line), std::string::npos) << log.texts()[0];
      EXPECT_EQ(log.texts()[0].find(id), std::string::npos);  // the id is never logged
    } else {
      EXPECT_TRUE(log.texts().empty());
    }
  }
}

TEST_F(DeviceTest, ANewIdIsMadeOnlyWhenNoneIsLeft) {
  const std::string id = Device(root_).unique_id();
  write_file_atomically(root_ / "device_id", "x");
  write_file_atomically(root_ / "device_id.copy", "y");
  engine::log::Capture log;
  const std::string fresh = Device(root_).unique_id();
  EXPECT_TRUE(is_hex_id(fresh));
  EXPECT_NE(fresh, id);
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{
                "The stored device_id and its copy are both damaged; a new one is made"});
  // The new id was written to disk as well, so the next start finds it and makes no third one.
  EXPECT_EQ(Device(root_).unique_id(), fresh);
}

TEST_F(DeviceTest, TemporariesOfAWriterThatDiedAreRemovedAtStart) {
  const std::string id = Device(root_).unique_id();
  // A process id that is not running: the highest a pid can be, plus one.
  const auto dead = root_ / "device_id.tmp4194305";
  // The process that started this test is a running one other than the test itself, so its
  // temporary must be left alone.
  const auto live = root_ / ("device_id.tmp" + std::to_string(getppid()));
  write_file_atomically(dead, "half");
  write_file_atomically(live, "in progress");
  EXPECT_EQ(Device(root_).unique_id(), id);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(live));  // its writer may still be at work
}

TEST_F(DeviceTest, UnusableDataDirectoryThrows) {
  // A regular file stands where a directory is needed, so nothing can be created below it.
  write_file_atomically(root_ / "file", "x");
  EXPECT_THROW(Device(root_ / "file" / "data"), std::exception);
}

TEST_F(DeviceTest, DescribesTheHostUnlessTold) {
  const Device host(root_);
  EXPECT_FALSE(host.model_name().empty());
  EXPECT_FALSE(host.os_text().empty());
  // The braces fill DeviceOptions in member order: the model name first, then the OS text.
  const Device phone(root_, {"Pixel 7", "Android OS 14 / API-34"});
  EXPECT_EQ(phone.model_name(), "Pixel 7");
  EXPECT_EQ(phone.os_text(), "Android OS 14 / API-34");
}

TEST_F(DeviceTest, LocalPlayerKeepsItsIdAcrossRuns) {
  std::string id;
  {
    Device device(root_);
    auto& player = device.local_player();
    EXPECT_FALSE(player.authenticated());
    EXPECT_EQ(player.player_id(), "");
    // Empty until the callback runs, so the check below tells "not called" from "called with
    // false" and shows that the call came before authenticate returned.
    std::optional<bool> completed;
    player.authenticate([&](bool ok) { completed = ok; });
    EXPECT_EQ(completed, true);
    EXPECT_TRUE(player.authenticated());
    id = player.player_id();
    EXPECT_TRUE(id.starts_with("local-")) << id;
  }
  Device device(root_);
  // An empty Completion is allowed; authenticate tests it before calling.
  device.local_player().authenticate({});
  EXPECT_EQ(device.local_player().player_id(), id);
  // Dropping the 6 characters of "local-" leaves the random digits, which must not repeat the
  // device id.
  EXPECT_NE(id.substr(6), device.unique_id());
}

TEST_F(DeviceTest, LocalPlayerCanBeMadeToFail) {
  Device device(root_);
  device.desktop_player().set_fail_authentication(true);
  std::optional<bool> completed;
  device.local_player().authenticate([&](bool ok) { completed = ok; });
  EXPECT_EQ(completed, false);
  EXPECT_FALSE(device.local_player().authenticated());
  EXPECT_EQ(device.local_player().player_id(), "");

  // A failure is not final: the same player object can sign in once the switch is off.
  device.desktop_player().set_fail_authentication(false);
  device.local_player().authenticate([&](bool ok) { completed = ok; });
  EXPECT_EQ(completed, true);
  EXPECT_FALSE(device.local_player().player_id().empty());
}

TEST_F(DeviceTest, InstalledPackagesAreEmptyOffAndroid) {
  Device device(root_);
  EXPECT_TRUE(device.installed_packages().empty());
  EXPECT_FALSE(device.is_package_installed("com.facebook.katana"));
  device.set_installed_packages({"com.facebook.katana", "com.twitter.android"});
  EXPECT_TRUE(device.is_package_installed("com.twitter.android"));
  // A mere beginning of an installed package's name must not match.
  EXPECT_FALSE(device.is_package_installed("com.twitter"));
  EXPECT_EQ(device.installed_packages().size(), 2u);
}

}  // namespace
}  // namespace sdk::device
