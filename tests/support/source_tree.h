// Where the tests find the source tree and its shipped content (the build, its assets).
#pragma once

#include <cstdlib>
#include <filesystem>

namespace creak_test {

// The source tree: CREAK_SOURCE_DIR (set on every test by the build), else the working folder.
inline std::filesystem::path source_dir() {
  const char* root = std::getenv("CREAK_SOURCE_DIR");
  return root ? root : ".";
}

// The shipped content folder (content/build.json and everything it names).
inline std::filesystem::path content_dir() { return source_dir() / "content"; }

}  // namespace creak_test
