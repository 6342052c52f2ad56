// Host facts come from the Linux kernel and /etc/os-release on the desktop; a missing source
// gives a plain fallback rather than an error, since the texts are only informative.
#include "sdk/device/device.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "sdk/device/atomic_file.h"
#include "sdk/device/stored_id.h"

namespace sdk::device {
namespace {

// The end is cut first, then the start; text that is all whitespace becomes empty. The unsigned
// char parameter matters because isspace is undefined for negative values other than EOF.
std::string trimmed(std::string text) {
  const auto not_space = [](unsigned char c) { return !std::isspace(c); };
  text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
  return text;
}

// A missing or blank product name gives "Desktop".
std::string host_model_name() {
  const auto product = read_file("/sys/devices/virtual/dmi/id/product_name");
  const std::string name = product ? trimmed(*product) : std::string();
  return name.empty() ? "Desktop" : name;
}

std::string os_release_name() {
  std::istringstream lines(read_file("/etc/os-release").value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("PRETTY_NAME=")) continue;
    // 12 is the length of PRETTY_NAME= with its equals sign.
    std::string value = line.substr(12);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

// With both sources the text reads like "Some Linux 1 (Linux 6.1)"; with one it is that source
// alone, without brackets.
std::string host_os_text() {
  utsname host{};
  const std::string kernel =
      uname(&host) == 0 ? std::string(host.sysname) + " " + host.release : std::string();
  const std::string release = os_release_name();
  if (release.empty()) return kernel.empty() ? "Unknown OS" : kernel;
  return kernel.empty() ? release : release + " (" + kernel + ")";
}

// The directory is created first so that a new id file has somewhere to go.
std::string device_id(const std::filesystem::path& data_dir) {
  std::filesystem::create_directories(data_dir);
  return load_or_create_id(data_dir / "device_id");
}

}  // namespace

// A text given in the options wins, and the host is then not asked for it.
Device::Device(const std::filesystem::path& data_dir, DeviceOptions options)
    : unique_id_(device_id(data_dir)),
      model_name_(options.model_name ? std::move(*options.model_name) : host_model_name()),
      os_text_(options.os_text ? std::move(*options.os_text) : host_os_text()),
      local_player_(data_dir) {}

bool Device::is_package_installed(std::string_view package) const {
  return std::find(packages_.begin(), packages_.end(), package) != packages_.end();
}

// Replaces the whole list rather than adding to it.
void Device::set_installed_packages(std::vector<std::string> packages) {
  packages_ = std::move(packages);
}

}  // namespace sdk::device
