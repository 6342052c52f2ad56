/*
 * Keeps an id in two files, so that damage to one does not lose it. load_or_create_id reads both,
 * checks them with is_id, then repairs the bad one or, with no good one left, stores a new id from
 * random_id.
 */
#include "sdk/device/stored_id.h"

#include <algorithm>
#include <random>

#include "engine/core/log.h"
#include "sdk/device/atomic_file.h"

namespace sdk::device {
namespace {

constexpr std::size_t kIdDigits = 32;

// The length must match exactly: with the prefix "local-" that is 6 + 32 = 38 characters.
bool is_id(std::string_view text, std::string_view prefix) {
  if (text.size() != prefix.size() + kIdDigits || !text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string random_id() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device random;
  std::string id;
  while (id.size() < kIdDigits) {
    auto word = random();
    // Each word gives eight digits, lowest four bits first, so four words make the 32.
    for (int i = 0; i < 8; ++i, word >>= 4) id += kDigits[word & 0xF];
  }
  return id;
}

std::filesystem::path id_copy_path(const std::filesystem::path& path) {
  std::filesystem::path copy = path;
  // += extends the file name; /= would add a path component.
  copy += ".copy";
  return copy;
}

std::string load_or_create_id(const std::filesystem::path& path, std::string_view prefix) {
  const std::filesystem::path copy = id_copy_path(path);
  remove_stale_temporaries(path);
  remove_stale_temporaries(copy);
  const auto stored = read_file(path);
  const auto copied = read_file(copy);
  const bool stored_ok = stored && is_id(*stored, prefix);
  const bool copied_ok = copied && is_id(*copied, prefix);
  const std::string name = path.filename().string();
  if (stored_ok) {
    // When both are valid but differ, the main file wins. An absent copy is remade without a
    // warning.
    if (!copied_ok || *copied != *stored) {
      if (copied) engine::log::warning("The copy of " + name + " was damaged and is made again");
      write_file_atomically(copy, *stored);
    }
    return *stored;
  }
  if (copied_ok) {
    // Never the id itself in the log: it stands in for a login.
    engine::log::warning(stored ? "The stored " + name + " was damaged; restored from its copy"
                                : "The stored " + name + " was missing; restored from its copy");
    write_file_atomically(path, *copied);
    return *copied;
  }
  // On a first run neither file exists, and nothing is logged.
  if (stored || copied)
    engine::log::error("The stored " + name + " and its copy are both damaged; a new one is made");
  std::string id = std::string(prefix) + random_id();
  write_file_atomically(path, id);
  write_file_atomically(copy, id);
  return id;
}

}  // namespace sdk::device
