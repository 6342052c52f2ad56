#include "sdk/device/stored_id.h"

#include <algorithm>
#include <random>

#include "sdk/device/atomic_file.h"

namespace sdk::device {
namespace {

constexpr std::size_t kIdDigits = 32;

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
    for (int i = 0; i < 8; ++i, word >>= 4) id += kDigits[word & 0xF];
  }
  return id;
}

std::string load_or_create_id(const std::filesystem::path& path, std::string_view prefix) {
  if (const auto stored = read_file(path); stored && is_id(*stored, prefix)) return *stored;
  std::string id = std::string(prefix) + random_id();
  write_file_atomically(path, id);
  return id;
}

}  // namespace sdk::device
