// What the game asks of the device: a unique id made once and kept in the data directory, the
// model name and OS text, the game service's local player and the installed packages (a list
// only Android has; empty elsewhere).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/device/game_service_player.h"

namespace sdk::device {

struct DeviceOptions {
  // Replace what the host reports; phone builds pass the platform's values here.
  std::optional<std::string> model_name;
  std::optional<std::string> os_text;
};

class Device {
 public:
  // Creates the data directory if needed and reads, or makes and stores, the device id.
  // Throws std::system_error or std::filesystem::filesystem_error when it cannot.
  explicit Device(const std::filesystem::path& data_dir, DeviceOptions options = {});

  const std::string& unique_id() const { return unique_id_; }
  const std::string& model_name() const { return model_name_; }
  const std::string& os_text() const { return os_text_; }

  GameServicePlayer& local_player() { return local_player_; }
  DesktopGameServicePlayer& desktop_player() { return local_player_; }

  const std::vector<std::string>& installed_packages() const { return packages_; }
  bool is_package_installed(std::string_view package) const;
  void set_installed_packages(std::vector<std::string> packages);

 private:
  std::string unique_id_;
  std::string model_name_;
  std::string os_text_;
  DesktopGameServicePlayer local_player_;
  std::vector<std::string> packages_;
};

}  // namespace sdk::device
