// The sound recipes (content/audio/recipes.json) and the recipe language inside them: every
// recipe that parses renders the exact number of finite samples within [-1, 1].
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/desktop/clip_recipes.h"
#include "platform/desktop/synth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchDir dir;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> notes;
  // The file form first, then the same bytes as one recipe, so both readers get every input.
  auto recipes = platform::read_clip_recipes(dir.write("recipes.json", text), notes);
  recipes.emplace("", std::string(text));
  for (const auto& [name, recipe_text] : recipes) {
    std::string error;
    auto recipe = platform::parse_recipe(recipe_text, error);
    if (!recipe) {
      FUZZ_CHECK(!error.empty(), recipe_text);
      continue;
    }
    constexpr double kDuration = 0.05;
    constexpr int kRate = 4000;
    std::vector<float> samples = platform::synthesise(*recipe, kDuration, kRate);
    FUZZ_CHECK(samples.size() == static_cast<std::size_t>(std::lround(kDuration * kRate)),
               recipe_text);
    for (float s : samples) FUZZ_CHECK(std::isfinite(s) && s >= -1 && s <= 1, recipe_text);
  }
  return 0;
}
