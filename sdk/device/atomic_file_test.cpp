/*
 * Writes real files in a temporary directory and reads them back, checking contents, mode and what
 * a failed write leaves behind. Counting the directory's entries is how a forgotten temporary
 * would show up.
 */
#include "sdk/device/atomic_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace sdk::device {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  AtomicFileTest() : dir_(temp_.path()) {}

  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                  std::filesystem::directory_iterator()));
  }

  // Declared before dir_, which is initialised from it.
  const creak_test::TempDir temp_{"creak-file"};
  std::filesystem::path dir_;
};

TEST_F(AtomicFileTest, WritesReplacesAndLeavesNoTemporary) {
  const auto path = dir_ / "id";
  EXPECT_EQ(read_file(path), std::nullopt);
  write_file_atomically(path, "first");
  EXPECT_EQ(read_file(path), "first");
  // The explicit length of 7 keeps the zero byte and what follows it; a plain literal would stop
  // at "se".
  write_file_atomically(path, std::string("se\0cond", 7));
  EXPECT_EQ(read_file(path), std::string("se\0cond", 7));
  // An empty file reads back as an empty string, distinct from the nullopt of a missing one.
  write_file_atomically(path, "");
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(files(), 1u);

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, FailedWriteNamesThePathAndKeepsTheOldFile) {
  const auto path = dir_ / "id";
  write_file_atomically(path, "old");
  // A directory where the file should go cannot be replaced by a rename.
  const auto blocked = dir_ / "blocked";
  std::filesystem::create_directory(blocked);
  std::filesystem::create_directory(blocked / "inside");
  try {
    write_file_atomically(blocked, "new");
    ADD_FAILURE() << "wrote over a directory";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find(blocked.string()), std::string::npos) << e.what();
  }
  // Here the temporary itself cannot be created, as its directory does not exist.
  EXPECT_THROW(write_file_atomically(dir_ / "missing" / "id", "x"), std::system_error);
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(files(), 2u);  // "id" and "blocked": no temporary left behind
}

}  // namespace
}  // namespace sdk::device
