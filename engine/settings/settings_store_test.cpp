/*
 * Exercises SettingsStore on real files in a temporary directory. Round trips save with one store
 * and read back with a second, so values have to pass through the file and not just through
 * memory. Failure tests plant broken text, folders or stray temporaries, capture the log and check
 * both the message and what is left on disk. The before-replace hook gives them a foothold between
 * the flushed temporary and the rename. The last test switches the process-wide store and must
 * restore it.
 */
#include "engine/settings/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The "prefs" folder is only named here, not created, so a test that saves first also checks
  // that save() makes it.
  void SetUp() override { file_ = dir_ / "prefs" / "settings.json"; }

  void write_raw(const std::string& text) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }
  std::string read_raw(const fs::path& p) { return creak_test::read_file(p); }

  // Members are initialised in declaration order, so temp_ has to stand before dir_, which takes
  // its path.
  const creak_test::TempDir temp_{"creak-settings"};
  const fs::path dir_ = temp_.path();
  fs::path file_;
};

TEST_F(SettingsStoreTest, AwkwardTextSurvivesSaveAndLoad) {
  // The strings with a NUL are built with an explicit length, since a plain literal would end at
  // the first NUL. The invalid UTF-8 pair takes the hex form for both its key and its value, and
  // the empty key is as legal as any other.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quote\"key", "say \"hi\" and \\n is not a newline"},
      {"multi\nline\r\nkey", "line one\nline two\ttabbed\r\n"},
      {"", "empty key"},
      {"empty value", ""},
      {"unicode-ключ-🎃", "Größe 日本語 🎃 \u202e rtl\u202c"},
      {std::string("nul\0inside", 10), std::string("a\0b\0", 4)},
      {"invalid utf8 \xff\xfe", "bytes \xc3\x28 \xed\xa0\x80 \xf8\x88\x80\x80\x80"},
      {"GameData", R"({"LevelCompleted":3,"PlayerName":"O'Neil \"Q\""})"},
      {"long", std::string(100000, 'x')},
  };
  {
    SettingsStore store(file_);
    for (auto& [k, v] : cases) store.set_string(k, v);
    ASSERT_TRUE(store.save());
  }
  SettingsStore loaded(file_);
  // An equal count shows that no two keys merged and none was added.
  ASSERT_EQ(loaded.values().size(), cases.size());
  for (auto& [k, v] : cases) {
    EXPECT_TRUE(loaded.has(k)) << k;
    // The fallback "missing" tells a lost entry from one whose stored value is the empty string.
    EXPECT_EQ(loaded.get_string(k, "missing"), v) << k;
  }
}

TEST_F(SettingsStoreTest, NumbersKeepTheirTypeAndExactValue) {
  // The list holds edge cases: negative zero, a value below the smallest normal float (1e-38), the
  // largest finite float and fractions with no exact binary form.
  const std::vector<float> floats = {0.1f,        -0.0f,    1e-38f,   3.4028235e38f,
                                     1.0f / 3.0f, INFINITY, -INFINITY};
  {
    SettingsStore store(file_);
    store.set_int("min", INT32_MIN);
    store.set_int("max", INT32_MAX);
    for (std::size_t i = 0; i < floats.size(); ++i)
      store.set_float("f" + std::to_string(i), floats[i]);
    store.set_float("nan", std::nanf(""));
    ASSERT_TRUE(store.save());
  }
  SettingsStore loaded(file_);
  EXPECT_EQ(loaded.get_int("min"), INT32_MIN);
  EXPECT_EQ(loaded.get_int("max"), INT32_MAX);
  for (std::size_t i = 0; i < floats.size(); ++i) {
    // 42 is not in the list, so a key that was lost or came back as another type cannot pass.
    float f = loaded.get_float("f" + std::to_string(i), 42);
    EXPECT_EQ(f, floats[i]) << i;
    // -0.0 == 0.0 is true, so the comparison above would not notice a lost sign.
    EXPECT_EQ(std::signbit(f), std::signbit(floats[i])) << i;
  }
  // NaN is unequal even to itself, so it is kept out of the list and checked by class.
  EXPECT_TRUE(std::isnan(loaded.get_float("nan")));
}

TEST_F(SettingsStoreTest, ReadsOfAnotherTypeGiveTheFallback) {
  SettingsStore store;
  store.set_string("s", "7");
  store.set_int("i", 7);
  store.set_float("f", 7.5f);
  // No conversion takes place: the text "7" is not parsed as an int, and the int 7 is not widened
  // to a float.
  EXPECT_EQ(store.get_int("s", -1), -1);
  EXPECT_EQ(store.get_float("i", -1), -1);
  EXPECT_EQ(store.get_string("f", "none"), "none");
  EXPECT_EQ(store.get_int("missing", 9), 9);
  // Writing under an existing key replaces the type along with the value, so the int is no longer
  // readable.
  store.set_string("i", "now text");
  EXPECT_EQ(store.get_int("i", -1), -1);
  EXPECT_EQ(store.get_string("i"), "now text");
  store.remove("i");
  EXPECT_FALSE(store.has("i"));
  store.remove("never there");
  store.remove_all();
  EXPECT_TRUE(store.values().empty());
}

TEST_F(SettingsStoreTest, MissingFileStartsEmptyWithoutComplaint) {
  // The capture has to exist before the store, because loading and its log messages happen in the
  // constructor.
  log::Capture capture;
  SettingsStore store(file_);
  EXPECT_TRUE(store.values().empty());
  EXPECT_TRUE(capture.records().empty());
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsStoreTest, CorruptFilesAreSetAsideAndTheGameStartsFromDefaults) {
  // The cases follow the order of the checks in load(): parsing, overall shape, version, then
  // entries. The damaged entries have a fraction as an int, no value at all, and "zz" as hex
  // digits.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{ not json", "it is not valid JSON"},
      {"", "it is not valid JSON"},
      {R"(["a", "b"])", "it is not a settings file"},
      {R"({"creak-settings": 9, "values": []})", "it has an unknown format version"},
      {R"({"creak-settings": 1, "values": [{"key": "a", "int": 1.5}]})", "an entry is damaged"},
      {R"({"creak-settings": 1, "values": [{"key": "a"}]})", "an entry is damaged"},
      {R"({"creak-settings": 1, "values": [{"key": {"bytes": "zz"}, "int": 1}]})",
       "an entry is damaged"},
  };
  for (auto& [text, reason] : cases) {
    write_raw(text);
    log::Capture capture;
    SettingsStore store(file_);
    EXPECT_TRUE(store.values().empty()) << text;
    fs::path aside = file_;
    aside += ".corrupt";
    EXPECT_FALSE(fs::exists(file_)) << text;
    EXPECT_EQ(read_raw(aside), text);
    // One message per bad file: load() returns right after set_aside(), so later checks add
    // nothing.
    ASSERT_EQ(capture.texts(log::Level::Error).size(), 1u) << text;
    EXPECT_EQ(capture.texts(log::Level::Error)[0],
              "The stored settings in \"" + file_.string() + "\" cannot be read (" + reason +
                  "); the file was moved to \"" + aside.string() +
                  "\" and the game starts from default settings.");
    // The store works normally afterwards.
    store.set_int("after", 1);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(SettingsStore(file_).get_int("after"), 1);
    // With the name free again, the next case also lands on ".corrupt" and not on ".corrupt.2".
    fs::remove(aside);
    fs::remove(file_);
  }
}

TEST_F(SettingsStoreTest, AnEarlierSetAsideFileIsNotOverwritten) {
  write_raw("first bad");
  // A temporary object is enough, as the constructor does the loading and moves the bad file away,
  // leaving the path free for the second one.
  SettingsStore{file_};
  write_raw("second bad");
  SettingsStore{file_};
  fs::path first = file_, second = file_;
  first += ".corrupt";
  second += ".corrupt.2";
  EXPECT_EQ(read_raw(first), "first bad");
  EXPECT_EQ(read_raw(second), "second bad");
}

TEST_F(SettingsStoreTest, UnreadablePathIsSetAside) {
  fs::create_directories(file_);  // a directory where the file should be
  log::Capture capture;
  SettingsStore store(file_);
  EXPECT_TRUE(store.values().empty());
  ASSERT_EQ(capture.texts(log::Level::Error).size(), 1u);
  EXPECT_NE(capture.texts(log::Level::Error)[0].find("(it is a directory)"), std::string::npos);
  store.set_string("k", "v");
  // This succeeds only because the folder was renamed away; a file cannot be renamed over a
  // directory.
  EXPECT_TRUE(store.save());
  EXPECT_EQ(SettingsStore(file_).get_string("k"), "v");
}

TEST_F(SettingsStoreTest, SaveInterruptedBeforeTheRenameLeavesTheOldFileIntact) {
  struct Crash {};
  {
    SettingsStore store(file_);
    store.set_string("name", "old");
    ASSERT_TRUE(store.save());
  }
  const std::string before = read_raw(file_);
  {
    SettingsStore store(file_);
    store.set_string("name", "new");
    store.set_int("extra", 5);
    // The exception passes straight through save(), skipping the rename and the clean-up, which
    // leaves the disk much as a crash at that point would.
    store.set_before_replace([] { throw Crash{}; });
    EXPECT_THROW(store.save(), Crash);
  }
  fs::path tmp = file_;
  tmp += ".tmp" + std::to_string(::getpid());
  EXPECT_TRUE(fs::exists(tmp));  // the crash left the new contents beside the old file
  EXPECT_EQ(read_raw(file_), before);
  // Loading runs in the same process, so the leftover carries the current process number; it is
  // removed all the same.
  SettingsStore reloaded(file_);
  EXPECT_EQ(reloaded.get_string("name"), "old");
  EXPECT_FALSE(reloaded.has("extra"));
  EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(SettingsStoreTest, FailedSaveReportsAndKeepsTheOldFile) {
  fs::create_directories(dir_);
  // A regular file stands where the parent folder would be, so neither the folder nor the
  // temporary can be created.
  std::ofstream(dir_ / "blocker") << "a file, not a folder";
  SettingsStore store(dir_ / "blocker" / "settings.json");
  store.set_int("x", 1);
  // Capturing starts after construction, so the single expected error comes from save().
  log::Capture capture;
  EXPECT_FALSE(store.save());
  ASSERT_EQ(capture.texts(log::Level::Error).size(), 1u);
  EXPECT_EQ(capture.texts(log::Level::Error)[0].rfind("The settings could not be saved to", 0), 0u);
}

TEST_F(SettingsStoreTest, AFailedReplaceReportsItsOwnError) {
  SettingsStore store(file_);
  store.set_int("x", 1);
  // The target becomes a folder between the write and the rename.
  store.set_before_replace([&] { fs::create_directories(file_ / "inside"); });
  log::Capture capture;
  EXPECT_FALSE(store.save());
  ASSERT_EQ(capture.texts(log::Level::Error).size(), 1u);
  const std::string line = capture.texts(log::Level::Error)[0];
  EXPECT_NE(line.find(std::error_code(EISDIR, std::generic_category()).message()),
            std::string::npos)
      << line;
  // Removing the temporary succeeds and resets the error code, so a message built after that step
  // would read "Success".
  EXPECT_EQ(line.find("Success"), std::string::npos) << line;
}

TEST_F(SettingsStoreTest, EachProcessSavesThroughItsOwnTemporary) {
  {
    SettingsStore store(file_);
    // This first save creates the folder that the hand-written temporaries below need.
    ASSERT_TRUE(store.save());
  }
  auto temp_of = [&](long pid) {
    fs::path p = file_;
    p += ".tmp" + std::to_string(pid);
    return p;
  };
  // Another process of this data folder is in the middle of its own save.
  const fs::path other = temp_of(::getppid());
  std::ofstream(other) << "half";
  SettingsStore store(file_);
  store.set_string("name", "mine");
  bool own_temp_seen = false;
  // The temporary is gone once save() returns, so its presence is noted from inside the hook.
  store.set_before_replace([&] { own_temp_seen = fs::exists(temp_of(::getpid())); });
  EXPECT_TRUE(store.save());
  EXPECT_TRUE(own_temp_seen);
  EXPECT_EQ(read_raw(other), "half");
  EXPECT_EQ(SettingsStore(file_).get_string("name"), "mine");

  // At the next start the temporaries of processes that are gone go; a running one's stays.
  const fs::path gone = temp_of(4194305);  // above any pid Linux hands out
  fs::path old_name = file_;
  old_name += ".tmp";
  std::ofstream(gone) << "x";
  std::ofstream(old_name) << "x";
  SettingsStore reopened(file_);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_FALSE(fs::exists(old_name));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(SettingsStoreTest, TheProcessWideStoreIsTheInstalledOne) {
  // With nothing installed yet, this goes to the in-memory store, which lasts as long as the test
  // process.
  settings().set_string("memory", "yes");
  SettingsStore mine(file_);
  set_settings(&mine);
  EXPECT_FALSE(settings().has("memory"));
  settings().set_int("k", 3);
  EXPECT_EQ(mine.get_int("k"), 3);
  // `mine` is destroyed when the test ends, so it has to be uninstalled first or settings() would
  // refer to a dead object.
  set_settings(nullptr);
  EXPECT_EQ(settings().get_string("memory"), "yes");
  EXPECT_TRUE(settings().save());  // memory only: nothing to write, nothing fails
  // Clears the shared in-memory store so that later tests do not see this key.
  settings().remove_all();
}

}  // namespace
