// The stored-settings file as the game reads it at start: a file that loads must save and load
// again to the same values; a file that is refused is set aside and the store starts empty.
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "engine/settings/settings_store.h"
#include "fuzz/fuzz_support.h"

namespace {

bool same(const engine::SettingsStore::Value& a, const engine::SettingsStore::Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    float fb = std::get<float>(b);
    return (std::isnan(*fa) && std::isnan(fb)) || *fa == fb;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchDir dir;
  dir.clear();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::filesystem::path file = dir.write("settings.json", text);

  engine::SettingsStore store(file);
  std::filesystem::path aside = file;
  aside += ".corrupt";
  if (std::filesystem::exists(aside)) {
    FUZZ_CHECK(store.values().empty(), "a refused file left values behind");
    FUZZ_CHECK(!std::filesystem::exists(file), "a refused file stayed in place");
    return 0;
  }

  FUZZ_CHECK(store.save(), "an accepted file could not be saved again");
  engine::SettingsStore again(file);
  FUZZ_CHECK(!std::filesystem::exists(aside), "a file the store wrote was refused");
  FUZZ_CHECK(again.values().size() == store.values().size(), "values lost on a round trip");
  auto it = again.values().begin();
  for (const auto& [key, value] : store.values()) {
    FUZZ_CHECK(it->first == key, key);
    FUZZ_CHECK(same(it->second, value), key);
    ++it;
  }
  return 0;
}
