#include "sdk/device/device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "sdk/device/atomic_file.h"

namespace sdk::device {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() {
    char pattern[] = "/tmp/creak_device_XXXXXX";
    if (!mkdtemp(pattern)) ADD_FAILURE() << "no temporary directory";
    root_ = pattern;
  }
  ~DeviceTest() override { std::filesystem::remove_all(root_); }

  static bool is_hex_id(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
  }

  std::filesystem::path root_;
};

TEST_F(DeviceTest, UniqueIdIsMadeOnceAndKept) {
  const auto data = root_ / "data" / "nested";  // made when missing
  const std::string id = Device(data).unique_id();
  EXPECT_TRUE(is_hex_id(id)) << id;
  EXPECT_EQ(Device(data).unique_id(), id);
  EXPECT_EQ(read_file(data / "device_id"), id);
  EXPECT_NE(Device(root_ / "elsewhere").unique_id(), id);
}

TEST_F(DeviceTest, DamagedIdFileIsReplaced) {
  for (const char* damaged : {"", "not an id", "0123456789ABCDEF0123456789ABCDEF",
                              "0123456789abcdef0123456789abcdef\n"}) {
    write_file_atomically(root_ / "device_id", damaged);
    const std::string id = Device(root_).unique_id();
    EXPECT_TRUE(is_hex_id(id)) << damaged;
    EXPECT_EQ(read_file(root_ / "device_id"), id);
  }
}

TEST_F(DeviceTest, UnusableDataDirectoryThrows) {
  write_file_atomically(root_ / "file", "x");
  EXPECT_THROW(Device(root_ / "file" / "data"), std::exception);
}

TEST_F(DeviceTest, DescribesTheHostUnlessTold) {
  const Device host(root_);
  EXPECT_FALSE(host.model_name().empty());
  EXPECT_FALSE(host.os_text().empty());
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
    std::optional<bool> completed;
    player.authenticate([&](bool ok) { completed = ok; });
    EXPECT_EQ(completed, true);
    EXPECT_TRUE(player.authenticated());
    id = player.player_id();
    EXPECT_TRUE(id.starts_with("local-")) << id;
  }
  Device device(root_);
  device.local_player().authenticate({});
  EXPECT_EQ(device.local_player().player_id(), id);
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
  EXPECT_FALSE(device.is_package_installed("com.twitter"));
  EXPECT_EQ(device.installed_packages().size(), 2u);
}

}  // namespace
}  // namespace sdk::device
