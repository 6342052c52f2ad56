// A fresh folder under the system's temporary directory for one test or fixture, removed with
// everything in it when the object goes. Every test that needs files on disk makes them here.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace creak_test {

class TempDir {
 public:
  // The folder is named "<label>-XXXXXX" with a unique ending, in `base` (default: the system's
  // temporary directory).
  explicit TempDir(std::string_view label = "creak-test", const std::filesystem::path& base = {}) {
    std::string pattern = ((base.empty() ? std::filesystem::temp_directory_path() : base) /
                           (std::string(label) + "-XXXXXX"))
                              .string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a temporary folder from " + pattern);
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The path of `name` inside the folder, as text (for APIs that take a string).
  std::string file(const std::filesystem::path& name) const { return (path_ / name).string(); }

  // Writes `text` to `name` inside the folder, making the folders on the way; returns its path.
  std::filesystem::path write(const std::filesystem::path& name, std::string_view text) const {
    const std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace creak_test
