// Stored settings: string, int and float values under text keys, kept in one file in the
// per-user data directory. Saving replaces the file atomically (temporary file, flush, rename),
// and a file that cannot be read is moved aside so the game starts from defaults. Like the rest
// of the game's state, a store is used from the main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class SettingsStore {
 public:
  using Value = std::variant<std::string, int, float>;

  // A store that lives in memory only; save() keeps nothing.
  SettingsStore();
  // A store backed by `file`, loaded now. A missing file means no values; a corrupt or
  // unreadable one is renamed to "<file>.corrupt" (or .corrupt.2, ...) and reported in the log.
  explicit SettingsStore(std::filesystem::path file);

  // Typed reads: a key that is missing or holds another type gives `fallback`.
  std::string get_string(std::string_view key, std::string_view fallback = {}) const;
  int get_int(std::string_view key, int fallback = 0) const;
  float get_float(std::string_view key, float fallback = 0) const;

  void set_string(std::string_view key, std::string value);
  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);

  bool has(std::string_view key) const;
  void remove(std::string_view key);
  void remove_all();

  // Writes every value to the file. Returns false (and logs why) when it could not; the
  // previous file is then left as it was.
  bool save();

  const std::filesystem::path& file() const { return file_; }
  // Goes up with every change of a value, so a reader can tell cheaply whether to look again.
  std::uint64_t revision() const { return revision_; }
  const std::map<std::string, Value, std::less<>>& values() const { return values_; }

  // Runs after the new contents are written and flushed, just before they replace the old
  // file. Lets tests stand in for a crash at the worst moment.
  void set_before_replace(std::function<void()> hook) { before_replace_ = std::move(hook); }

 private:
  void load();
  void set_aside(const std::string& reason);

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  std::uint64_t revision_ = 0;
  std::function<void()> before_replace_;
};

// Where an app keeps the store inside its data directory.
inline std::filesystem::path settings_file_in(const std::filesystem::path& data_dir) {
  return data_dir / "settings.json";
}

// The store the running game reads and writes. Until an app installs one this is an in-memory
// store; set_settings(nullptr) goes back to it. The installed store must outlive its use.
SettingsStore& settings();
void set_settings(SettingsStore* store);

}  // namespace engine
