// Shared pieces of the fuzz targets: a scratch folder on a memory file system (so the readers'
// fsyncs cost nothing), file writing, and a check that stops the run with a message when an
// invariant of a reader does not hold.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace fuzz {

class ScratchDir : public creak_test::TempDir {
 public:
  ScratchDir() : TempDir("creak-fuzz", memory_base()) {}

  // Empties the folder but keeps it.
  void clear() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path(), ec))
      std::filesystem::remove_all(entry.path(), ec);
  }

 private:
  static std::filesystem::path memory_base() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    return std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::path();
  }
};

// The folder of the shipped content (build.json), for targets that load it.
inline std::filesystem::path content_dir() {
  if (const char* dir = std::getenv("CREAK_CONTENT_DIR")) return dir;
  return CREAK_CONTENT;
}

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "creak fuzz: invariant broken: %s\n%.*s\n", what,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

#define FUZZ_CHECK(cond, detail)                \
  do {                                          \
    if (!(cond)) ::fuzz::fail(#cond, (detail)); \
  } while (0)

}  // namespace fuzz
