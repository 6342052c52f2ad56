/*
 * Keeps typed settings in a sorted map and carries them to and from one JSON file. Constructing a
 * store with a path runs load(), which decodes the file into a separate map and installs it only
 * when the whole file is good; otherwise set_aside() empties the store and tries to rename the
 * file out of the way. The setters touch just the map and revision_, so nothing reaches the disk
 * until save() writes a temporary, flushes it and renames it over the file. settings() gives the
 * installed store, or a memory-only one while none is installed.
 */
#include "engine/settings/settings_store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace engine {

namespace {

using Json = nlohmann::json;

constexpr int kFormatVersion = 1;

// Text that is not UTF-8 still has to come back byte for byte, so it is written as hex.
Json encode_text(const std::string& s) {
  // The JSON library's dump(), which save() calls, throws on a string that is not UTF-8, so only
  // text that passes this check goes out as a plain string.
  if (utf8::valid(s)) return s;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(s.size() * 2);
  // The bytes are read as unsigned so that 0xff gives index 15 twice; a negative char would index
  // before the table.
  for (unsigned char c : s) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return Json{{"bytes", hex}};
}

// Accepts exactly the two shapes encode_text() writes. On failure `out` may already hold part of
// the text, so callers must drop it, as load() does.
bool decode_text(const Json& j, std::string& out) {
  if (j.is_string()) {
    out = j.get<std::string>();
    return true;
  }
  if (!j.is_object() || j.size() != 1 || !j.contains("bytes") || !j["bytes"].is_string())
    return false;
  const auto& hex = j["bytes"].get_ref<const std::string&>();
  if (hex.size() % 2 != 0) return false;
  // Only lowercase digits count, matching the encoder. "c328" gives 12*16+3 = 195 and 2*16+8 = 40,
  // the bytes 0xc3 0x28.
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// JSON has no number for NaN or the infinities, so they travel as strings. Any other float widens
// to double without loss, and narrowing it again in decode_float() gives back the same float.
Json encode_float(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  return static_cast<double>(f);
}

bool decode_float(const Json& j, float& out) {
  if (j.is_number()) {
    out = j.get<float>();
    return true;
  }
  if (!j.is_string()) return false;
  const auto& s = j.get_ref<const std::string&>();
  if (s == "nan")
    out = std::nanf("");
  else if (s == "inf")
    out = INFINITY;
  else if (s == "-inf")
    out = -INFINITY;
  else
    return false;
  return true;
}

std::string errno_text(int error) { return std::generic_category().message(error); }

// Writes all of `data` to `path` and flushes it to the disk.
bool write_file_synced(const std::filesystem::path& path, const std::string& data,
                       std::string& why) {
  // O_TRUNC clears whatever an earlier save left under this name, and mode 0600 lets only the
  // owner read a newly created file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = errno_text(errno);
    return false;
  }
  std::size_t done = 0;
  // write() may take fewer bytes than asked: if 4 of 10 go out, the next round starts at offset 4
  // with 6 left. A signal that interrupts it before any byte is written only causes a retry.
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is taken before close(), which may change errno.
      why = errno_text(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The contents must be on the disk before save() renames the file; otherwise a power loss could
  // leave the new name pointing at missing data.
  if (::fsync(fd) != 0) {
    why = errno_text(errno);
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    why = errno_text(errno);
    return false;
  }
  return true;
}

// The rename itself is a change to the directory, so the directory is flushed too. This is best
// effort: a failure here is not reported, because the new file is already in place.
void sync_directory(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// One temporary per process, so that two processes saving into one data folder never rename
// each other's half-written file away.
std::filesystem::path temp_path_for(const std::filesystem::path& file) {
  std::filesystem::path tmp = file;
  tmp += ".tmp" + std::to_string(::getpid());
  return tmp;
}

// Temporaries left by saves that never reached their rename: the old shared name, and those of
// processes that are gone (a running one may be saving right now).
void remove_stale_temporaries(const std::filesystem::path& file) {
  std::error_code ec;
  const std::string prefix = file.filename().string() + ".tmp";
  const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // A missing directory sets ec and yields an empty range, so a first start does nothing here.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string digits = name.substr(prefix.size());
    // For settings.json this keeps "settings.json.tmp" and "settings.json.tmp123" as candidates
    // and passes over "settings.json.tmpl".
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!digits.empty()) {
      const long pid = std::strtol(digits.c_str(), nullptr, 10);
      // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does but
      // belongs to another user. This process's own number is not spared, so loading again after a
      // broken-off save clears its leftover.
      if (pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
        continue;
    }
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

SettingsStore g_memory_store;
// Not owned; null selects g_memory_store.
SettingsStore* g_installed = nullptr;

}  // namespace

SettingsStore::SettingsStore() = default;

// Loading leaves revision_ at 0, because load() assigns values_ directly and not through the
// setters.
SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

void SettingsStore::load() {
  values_.clear();
  std::error_code ec;
  // A temporary file left by a save that never reached its rename holds nothing we want.
  remove_stale_temporaries(file_);
  if (!std::filesystem::exists(file_, ec)) {
    // exists() also returns false when the lookup itself fails; ec is set only then, which tells a
    // plain missing file from one that cannot be reached.
    if (ec) set_aside(ec.message());
    return;
  }
  // On Linux a directory can be opened for reading and fail only at the first read, so it is
  // caught here with a reason of its own.
  if (std::filesystem::is_directory(file_, ec)) {
    set_aside("it is a directory");
    return;
  }
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    set_aside("it cannot be opened: " + errno_text(errno));
    return;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  // An empty file sets the fail bit on `buffer`, not on `in`, so it gets past this test and is
  // rejected by the parser.
  if (in.bad()) {
    set_aside("it cannot be read");
    return;
  }
  Json doc = Json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    set_aside("it is not valid JSON");
    return;
  }
  if (!doc.is_object() || !doc.contains("creak-settings") || !doc.contains("values") ||
      !doc["values"].is_array()) {
    set_aside("it is not a settings file");
    return;
  }
  if (doc["creak-settings"] != kFormatVersion) {
    set_aside("it has an unknown format version");
    return;
  }
  std::map<std::string, Value, std::less<>> loaded;
  for (const Json& entry : doc["values"]) {
    std::string key;
    // An entry is a key plus one typed value, so a third member makes it damaged. If a key occurs
    // twice, the later entry wins.
    bool ok = entry.is_object() && entry.size() == 2 && entry.contains("key") &&
              decode_text(entry["key"], key);
    if (ok && entry.contains("string")) {
      std::string s;
      ok = decode_text(entry["string"], s);
      if (ok) loaded[key] = std::move(s);
    } else if (ok && entry.contains("int")) {
      // The range is checked before get<int>(), which would narrow silently: 2147483648 is
      // refused, and so is 1.5, which is not an integer.
      ok = entry["int"].is_number_integer() && entry["int"] >= INT32_MIN &&
           entry["int"] <= INT32_MAX;
      if (ok) loaded[key] = entry["int"].get<int>();
    } else if (ok && entry.contains("float")) {
      float f = 0;
      ok = decode_float(entry["float"], f);
      if (ok) loaded[key] = f;
    } else {
      ok = false;
    }
    if (!ok) {
      set_aside("an entry is damaged");
      return;
    }
  }
  values_ = std::move(loaded);
}

void SettingsStore::set_aside(const std::string& reason) {
  values_.clear();
  std::error_code ec;
  std::filesystem::path aside;
  for (int n = 1;; ++n) {
    aside = file_;
    aside += n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
    // The name has to be free because rename() replaces an existing file without asking. The
    // search stops at ".corrupt.1001", which is used even if taken.
    if (!std::filesystem::exists(aside, ec) || n > 1000) break;
  }
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    log::error("The stored settings in \"" + file_.string() + "\" cannot be read (" + reason +
               ") and could not be moved aside (" + ec.message() +
               "); the game starts from default settings.");
    return;
  }
  log::error("The stored settings in \"" + file_.string() + "\" cannot be read (" + reason +
             "); the file was moved to \"" + aside.string() +
             "\" and the game starts from default settings.");
}

std::string SettingsStore::get_string(std::string_view key, std::string_view fallback) const {
  // The map's std::less<> comparator lets find() take the string_view without building a
  // std::string.
  auto it = values_.find(key);
  if (it != values_.end())
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(fallback);
}

int SettingsStore::get_int(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it != values_.end())
    if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float SettingsStore::get_float(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it != values_.end())
    if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

void SettingsStore::set_string(std::string_view key, std::string value) {
  // The whole variant is replaced, so a key may change its type. The revision goes up even when
  // the new value equals the old one.
  values_.insert_or_assign(std::string(key), Value(std::move(value)));
  ++revision_;
}

void SettingsStore::set_int(std::string_view key, int value) {
  values_.insert_or_assign(std::string(key), Value(value));
  ++revision_;
}

void SettingsStore::set_float(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), Value(value));
  ++revision_;
}

bool SettingsStore::has(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::remove(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  ++revision_;
}

void SettingsStore::remove_all() {
  values_.clear();
  ++revision_;
}

bool SettingsStore::save() {
  // A store without a path has nowhere to write, and that counts as success.
  if (file_.empty()) return true;
  Json entries = Json::array();
  // The map iterates in key order, so equal contents give the same text on every save.
  for (const auto& [key, value] : values_) {
    Json entry{{"key", encode_text(key)}};
    if (auto* s = std::get_if<std::string>(&value))
      entry["string"] = encode_text(*s);
    else if (auto* i = std::get_if<int>(&value))
      entry["int"] = *i;
    else
      entry["float"] = encode_float(std::get<float>(value));
    entries.push_back(std::move(entry));
  }
  Json doc{{"creak-settings", kFormatVersion}, {"values", std::move(entries)}};
  std::string text = doc.dump(1, '\t') + "\n";

  std::error_code ec;
  std::filesystem::path dir = file_.parent_path();
  // An error here is not checked, since opening the temporary then fails and reports the cause.
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  std::filesystem::path tmp = temp_path_for(file_);
  std::string why;
  if (!write_file_synced(tmp, text, why)) {
    std::filesystem::remove(tmp, ec);
    log::error("The settings could not be saved to \"" + file_.string() + "\": " + why + ".");
    return false;
  }
  // If the hook throws, the exception leaves save() with the temporary still on disk; a later
  // load() removes it.
  if (before_replace_) before_replace_();
  // The temporary lies in the same directory, hence normally on the same file system, where
  // rename() swaps the files in one step: a reader sees the old contents or the new, not a
  // mixture.
  std::filesystem::rename(tmp, file_, ec);
  if (ec) {
    const std::string why_rename = ec.message();  // before the clean-up below reuses ec
    std::filesystem::remove(tmp, ec);
    log::error("The settings could not be saved to \"" + file_.string() + "\": " + why_rename +
               ".");
    return false;
  }
  sync_directory(dir);
  return true;
}

// The choice is made at each call, so a reference kept across set_settings() still points at the
// earlier store.
SettingsStore& settings() { return g_installed ? *g_installed : g_memory_store; }

void set_settings(SettingsStore* store) { g_installed = store; }

}  // namespace engine
